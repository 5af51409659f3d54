#pragma once
// Texts for the POSIX shell: a word quoted so that the shell reads it back
// unchanged, whatever bytes it holds.

#include <string>
#include <string_view>

namespace support {

// Appends `word` between single quotes, a quote inside it written as '\''
// (a name such as "Fe 'bcc'" becomes 'Fe '\''bcc'\'''). Line feeds and every
// other byte stand as they are: nothing is special between single quotes.
void append_shell_quoted(std::string& out, std::string_view word);

[[nodiscard]] std::string shell_quoted(std::string_view word);

// Appends `text` as comment lines ("# ...") of at most 80 bytes where its
// words allow, broken at white space. `text` holds no control characters.
void append_shell_comment(std::string& out, std::string_view text);

}  // namespace support
