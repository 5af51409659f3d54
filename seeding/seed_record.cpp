/*
 * Writes and reads the record castep-prep keeps of what it wrote in a seed folder. The record is a
 * fixed header line, then one tab-separated line per file (fingerprint, size, modification time in
 * ns, name) and one per link (name, target). Names and targets are escaped so that tabs, newlines
 * and backslashes cannot split fields. parse_record rejects the whole record on an unknown line, a
 * bad number or a bad escape.
 */
#include "seeding/seed_record.hpp"

#include <charconv>
#include <vector>

#include "support/number_text.hpp"

namespace seeding {

namespace {

constexpr std::string_view HEAD =
    "# castep-prep: what it wrote in this folder, so that a later run can tell a file changed by hand\n";

// The backslash itself is escaped, so a name holding a backslash followed by t reads back as those
// two characters rather than as a tab.
void append_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A trailing lone backslash, or any escape other than backslash, t or n, makes the whole
        // text invalid.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

template <class Number>
std::optional<Number> number(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed and non-empty, so "12x" and "" both fail, as does a value
    // out of the type's range.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Splits at every tab and keeps empty fields: "a\t\tb" gives three fields, and a line without tabs
// gives one.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t tab = line.find('\t');
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

}  // namespace

std::string render_record(const SeedRecord& record) {
    std::string out(HEAD);
    for (const auto& [name, file] : record.files) {
        out += "file\t";
        out += support::fingerprint_text(file.fingerprint);
        out += '\t';
        support::append_unsigned(out, file.size);
        out += '\t';
        support::append_signed(out, file.modified_ns);
        out += '\t';
        append_escaped(out, name);
        out += '\n';
    }
    for (const auto& [name, target] : record.links) {
        out += "link\t";
        append_escaped(out, name);
        out += '\t';
        append_escaped(out, target);
        out += '\n';
    }
    return out;
}

std::optional<SeedRecord> parse_record(std::string_view text) {
    // The header must match byte for byte, or the text is not a record.
    if (!text.starts_with(HEAD)) return std::nullopt;
    text.remove_prefix(HEAD.size());
    SeedRecord record;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Every line, the last one included, must end with a newline.
        if (end == std::string_view::npos) return std::nullopt;
        const auto row = fields(text.substr(0, end));
        text.remove_prefix(end + 1);
        // A file line needs exactly five fields and a 16-character fingerprint read as hex. A
        // later line with the same name replaces the earlier one, as do repeated link names.
        if (row.size() == 5 && row[0] == "file" && row[1].size() == 16) {
            const auto fingerprint = number<std::uint64_t>(row[1], 16);
            const auto size = number<std::uint64_t>(row[2]);
            const auto modified = number<std::int64_t>(row[3]);
            auto name = unescaped(row[4]);
            if (!fingerprint || !size || !modified || !name) return std::nullopt;
            record.files[std::move(*name)] = {*fingerprint, *size, *modified};
        } else if (row.size() == 3 && row[0] == "link") {
            auto name = unescaped(row[1]);
            auto target = unescaped(row[2]);
            if (!name || !target) return std::nullopt;
            record.links[std::move(*name)] = std::move(*target);
        } else {
            return std::nullopt;
        }
    }
    return record;
}

}  // namespace seeding
