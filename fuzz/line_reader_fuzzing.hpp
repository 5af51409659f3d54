#pragma once
// What the fuzz targets of the line-by-line structure readers (.res, POSCAR)
// share: the number of lines of a text, and the run of one input through a
// reader, the checks of its result, and the same text with CRLF line ends.

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzing {

inline std::size_t line_count(std::string_view text) {
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines + 1;
}

// Reads `text` with `read` and hands the result to `check`. A text without
// carriage returns must read the same once every line feed is "\r\n": the
// same error, or results that `same` finds equal.
template <class Read, class Check, class Same>
void read_and_check(std::string_view text, Read read, Check check, Same same) {
    const auto result = read(text);
    check(result, text);
    if (text.find('\r') != std::string_view::npos) return;
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
    const auto again = read(std::string_view(crlf));
    if (result.has_value() != again.has_value()) std::abort();
    if (result ? !same(*result, *again) : !(result.error() == again.error())) std::abort();
}

}  // namespace fuzzing
