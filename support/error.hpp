#pragma once
// The one error of the program: where (a file, a line, a column), what went
// wrong in the input's own terms, and the operating system's error number
// when a system call said no. Each part is printed once:
//
//     NaCl.cell:8:1: unknown element "Xx"
//     NaCl/Na_00PBE.usp: cannot write: No space left on device
//
// A reader fills `line` and `column` (of the word at fault, in characters as
// support/tokenizer.hpp counts them) and `what`, quoting the input with
// support::quoted; the caller that knows which file was read fills `file`.

#include <cstddef>
#include <string>

namespace support {

struct Error {
    std::string file;        // relative to the working folder; empty when about no one file
    std::size_t line = 0;    // 1-based; 0 when none
    std::size_t column = 0;  // 1-based; 0 when none (only with a line)
    std::string what;        // what is wrong, quoting the input; may be empty with an OS error
    int os_error = 0;        // errno; 0 when none

    // An error at a line of the text being read.
    [[nodiscard]] static Error at_line(std::size_t line, std::string what) {
        Error error;
        error.line = line;
        error.what = std::move(what);
        return error;
    }
    // An error the operating system reported, with what was being done.
    [[nodiscard]] static Error from_os(int os_error, std::string what = {}) {
        Error error;
        error.what = std::move(what);
        error.os_error = os_error;
        return error;
    }

    // Sets the file, keeping line and column.
    [[nodiscard]] Error in_file(std::string name) && {
        file = std::move(name);
        return std::move(*this);
    }

    // "FILE:LINE:COLUMN", as much of it as is known; empty when none.
    [[nodiscard]] std::string place() const;
    // The place, what went wrong and the system's text for the error number,
    // joined by ": " (the empty parts left out).
    [[nodiscard]] std::string message() const;

    bool operator==(const Error&) const = default;
};

}  // namespace support
