/*
 * Builds the text of a LegacyError from either an errno value or a fixed text, with code 0 marking
 * the fixed-text case. message() gives the fixed text alone, or the optional context, the system's
 * description and the number; debug() gives the same facts in a structured form.
 */
#include "support/io_error.hpp"

#include <cstring>

#include "support/number_text.hpp"

namespace support {

// A POSIX-layer error with os_error 0 becomes a custom error carrying its what.
IoError::IoError(const Error& error) : code_(error.os_error), text_(error.what) {}

IoError IoError::from_errno(int code) { return IoError(code, {}); }

IoError IoError::custom(std::string text) { return IoError(0, std::move(text)); }

namespace {
std::string describe(int code) {
    // strerror_r in its GNU form returns a pointer to the text, which may or
    // may not be the supplied buffer.
    char buffer[256] = {};
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string("Unknown error");
}
}  // namespace

std::string IoError::message() const {
    if (code_ == 0) return text_;
    // Context "open" gives "open: <description> (os error N)"; without context the colon is left
    // out.
    std::string out = text_.empty() ? std::string() : text_ + ": ";
    out += describe(code_);
    out += " (os error ";
    append_signed(out, code_);
    out += ')';
    return out;
}

std::string IoError::debug() const {
    std::string out;
    if (code_ == 0) {
        out = "Custom { error: \"";
        out += text_;
        out += "\" }";
        return out;
    }
    out = "Os { code: ";
    append_signed(out, code_);
    out += ", message: \"";
    out += describe(code_);
    out += "\" }";
    return out;
}

}  // namespace support
