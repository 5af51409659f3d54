/*
 * Builds the run's warning lines in a caller's string. Every function ends in append_warning,
 * which adds "warning: PLACE: TEXT" and a line feed. The two list warnings write nothing when
 * their list is empty. skipped_name_warning makes a name printable by copying its valid UTF-8
 * pieces and writing every other byte as \xHH.
 */
#include "seeding/warnings.hpp"

#include "support/text.hpp"

namespace seeding {

namespace {

// Joins with ", " and puts no separator before the first item: {"a", "b"} gives "a, b".
void append_list(std::string& out, const std::vector<std::string>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        out += items[i];
    }
}

}  // namespace

void append_warning(std::string& out, std::string_view place, std::string_view text) {
    out += "warning: ";
    out += place;
    out += ": ";
    out += text;
    out += '\n';
}

void append_not_carried_over(std::string& out, std::string_view file_name, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::string text = "not carried over: ";
    append_list(text, names);
    append_warning(out, file_name, text);
}

void append_hints_only(std::string& out, std::string_view file_name, const std::vector<std::string>& without_hint) {
    if (without_hint.empty()) return;
    std::string text = "cutoff from the pseudopotential hints only; ";
    append_list(text, without_hint);
    // The verb agrees with the count: one name takes "gives", two or more take "give".
    text += without_hint.size() == 1 ? " gives none" : " give none";
    append_warning(out, file_name, text);
}

std::string skipped_name_warning(std::string_view name) {
    std::string shown;
    std::size_t pos = 0;
    while (pos < name.size()) {
        // The longest valid UTF-8 character at `pos` (1 to 4 bytes), if any.
        std::size_t length = 0;
        // Tries 1, 2, 3 and then 4 bytes and keeps the first length that validates, stopping early
        // at the end of the name.
        for (std::size_t n = 1; n <= 4 && pos + n <= name.size(); ++n) {
            if (support::is_valid_utf8(name.substr(pos, n))) {
                length = n;
                break;
            }
        }
        // No prefix validates, so this one byte becomes \xHH from its two nibbles (a byte 0xFF
        // shows as \xFF) and the scan moves on by a single byte.
        if (length == 0) {
            constexpr std::string_view HEX = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(name[pos]);
            shown += "\\x";
            shown += HEX[byte >> 4U];
            shown += HEX[byte & 0xFU];
            ++pos;
        } else {
            shown.append(name.substr(pos, length));
            pos += length;
        }
    }
    std::string out;
    append_warning(out, shown, "file name is not valid UTF-8; skipped");
    return out;
}

}  // namespace seeding
