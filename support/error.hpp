#pragma once
// The common face of every error type in the program: a message, an optional
// underlying cause and a debug form. The driver walks `cause()` to print the
// "Caused by:" list of the exit report.

#include <string>

namespace support {

class Error {
public:
    virtual ~Error() = default;
    // The text a user reads.
    [[nodiscard]] virtual std::string message() const = 0;
    // The error this one wraps and reports as its cause, or nullptr.
    [[nodiscard]] virtual const Error* cause() const { return nullptr; }
    // A developer-facing form naming the variant and its payload.
    [[nodiscard]] virtual std::string debug() const = 0;

protected:
    Error() = default;
    Error(const Error&) = default;
    Error(Error&&) = default;
    Error& operator=(const Error&) = default;
    Error& operator=(Error&&) = default;
};

}  // namespace support
