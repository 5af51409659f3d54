#include "app/exit_report.hpp"

#include <string_view>
#include <vector>

#include "support/number_text.hpp"

namespace app {

namespace {

void append_indented(std::string& out, std::string_view message, std::size_t indent) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = message.find('\n', start);
        out.append(message.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) return;
        out += '\n';
        out.append(indent, ' ');
        start = nl + 1;
    }
}

}  // namespace

std::string render_exit_report(const support::LegacyError& error) {
    std::string out = "Error: ";
    out += error.message();

    std::vector<std::string> causes;
    for (const support::LegacyError* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
        causes.push_back(cause->message());
    }
    if (!causes.empty()) {
        out += "\n\nCaused by:";
        if (causes.size() == 1) {
            out += "\n    ";
            append_indented(out, causes.front(), 4);
        } else {
            for (std::size_t i = 0; i < causes.size(); ++i) {
                out += '\n';
                support::append_unsigned(out, i, 5);
                out += ": ";
                append_indented(out, causes[i], 7);
            }
        }
    }
    out += '\n';
    return out;
}

}  // namespace app
