/*
 * Quotes words for the POSIX shell and wraps text into "#" comment lines.
 */
#include "support/shell_text.hpp"

#include "support/tokenizer.hpp"


namespace support {

void append_shell_quoted(std::string& out, std::string_view word) {
    out += '\'';
    for (const char c : word) {
        if (c == '\'') {
            // Ends the quoted run, adds a backslash-escaped quote, and opens a new run.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
}

std::string shell_quoted(std::string_view word) {
    std::string out;
    append_shell_quoted(out, word);
    return out;
}

void append_shell_comment(std::string& out, std::string_view text) {
    std::string line = "#";
    for (Words words(text);;) {
        const std::string_view word = words.next().text;
        // An empty word ends the text. A line is flushed only once it holds a word, so a word too
        // long for 80 bytes stands alone, and empty text gives a single "#" line.
        if (word.empty() || (line.size() > 1 && line.size() + 1 + word.size() > 80)) {
            out += line;
            out += '\n';
            if (word.empty()) return;
            line.resize(1);  // keeps the "#"
        }
        line += ' ';
        line += word;
    }
}

}  // namespace support
