#pragma once
// An input/output failure: either an operating-system error number, whose text
// is the system's description followed by " (os error N)", or a failure the
// program detects itself (invalid UTF-8, a short write), which carries a fixed text.
// Kept only for the errors still built on LegacyError; the POSIX layer reports
// support::Error, which converts to this type where such an error still wants it.

#include <string>

#include "support/error.hpp"

namespace support {

class IoError final : public LegacyError {
public:
    // The POSIX layer's error, where an older error type still holds an IoError.
    IoError(const Error& error);  // NOLINT: implicit, so that such code needs no change
    // From an errno value.
    static IoError from_errno(int code);
    // A failure without an error number, such as bytes that are not UTF-8.
    static IoError custom(std::string text);
    static IoError invalid_utf8() { return custom("stream did not contain valid UTF-8"); }
    static IoError write_zero() { return custom("failed to write whole buffer"); }
    // A FIFO, socket or device where a file to read is expected.
    static IoError not_regular_file() { return custom("not a regular file"); }

    [[nodiscard]] std::string message() const override;
    [[nodiscard]] std::string debug() const override;

    // The errno value, or 0 for a custom error.
    [[nodiscard]] int code() const { return code_; }

private:
    IoError(int code, std::string text) : code_(code), text_(std::move(text)) {}
    int code_ = 0;
    std::string text_;
};

}  // namespace support
