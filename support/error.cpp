#include "support/error.hpp"

#include <cstring>

#include "support/number_text.hpp"

namespace support {

std::string Error::place() const {
    std::string out = file;
    if (line != 0) {
        if (!out.empty()) out += ':';
        append_unsigned(out, line);
        if (column != 0) {
            out += ':';
            append_unsigned(out, column);
        }
    }
    return out;
}

std::string Error::message() const {
    std::string out = place();
    const auto join = [&out](std::string_view part) {
        if (part.empty()) return;
        if (!out.empty()) out += ": ";
        out += part;
    };
    join(what);
    // strerror's texts are the C locale's, which a program that never calls
    // setlocale keeps: "No such file or directory".
    if (os_error != 0) join(std::strerror(os_error));
    return out;
}

}  // namespace support
