/*
 * Renders the study's tab-separated tables and the plain-text status table. Every free-text field
 * goes through append_tsv_field, which escapes backslash, tab, line feed and carriage return so
 * each seed stays on one line. The awk function from tsv_unescape_awk_function reverses that
 * mapping for the job scripts. render_manifest and render_status_tsv number rows from 1 by their
 * position, so a row's place in the vector is its array index. render_status_table first measures
 * column widths, then pads each cell to them, and ends with the line render_state_counts builds.
 */
#include "seeding/job_tables.hpp"

#include <algorithm>
#include <array>

#include "support/number_text.hpp"

namespace seeding {

namespace {

// A byte and the letter written after a backslash in its place; escapes lists exactly four such
// pairs.
struct Escape {
    char raw;
    char letter;
};
// The bytes a field escapes, as the letter after the backslash.
constexpr Escape escapes[] = {{'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}};

// The text as a terminal shows it in one line: control characters as '?'.
std::string shown(std::string_view text) {
    // Works on a copy: bytes 0x00 to 0x1F and DEL become '?', while bytes of 0x80 and above are
    // kept, so UTF-8 names still show.
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20U || byte == 0x7FU) c = '?';
    }
    return out;
}

// Characters on screen: UTF-8 bytes that do not continue a character.
std::size_t width_of(std::string_view text) {
    // Counts each byte whose top two bits are not 10, so a two-byte character such as 0xC3 0xA9
    // counts once, giving width 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// Appends the text, then spaces up to `width` plus a gap of two. The std::min keeps the count from
// wrapping when the text is wider: width 4 with a text of width 6 gives just 2 spaces.
void pad(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    out.append(width - std::min(width, width_of(text)) + 2, ' ');
}

}  // namespace

// Each byte is looked up among the four escapes. Any byte not listed, including other control
// bytes and UTF-8, is copied unchanged, so a, tab, b becomes a, backslash, t, b.
void append_tsv_field(std::string& out, std::string_view field) {
    for (const char c : field) {
        const auto* escape =
            std::find_if(std::begin(escapes), std::end(escapes), [c](const Escape& e) { return e.raw == c; });
        if (escape == std::end(escapes)) {
            out += c;
        } else {
            out += '\\';
            out += escape->letter;
        }
    }
}

// After a backslash the awk code takes the next character: t, n and r map back to tab, line feed
// and carriage return, and any other character stands for itself. A lone backslash at the end is
// kept. The parameters after s serve as awk locals.
std::string_view tsv_unescape_awk_function() {
    return "function unescape(s,   out, c) {\n"
           "  out = \"\"\n"
           "  while (s != \"\") {\n"
           "    c = substr(s, 1, 1); s = substr(s, 2)\n"
           "    if (c == \"\\\\\" && s != \"\") {\n"
           "      c = substr(s, 1, 1); s = substr(s, 2)\n"
           "      if (c == \"t\") c = \"\\t\"; else if (c == \"n\") c = \"\\n\"; else if (c == \"r\") c = \"\\r\"\n"
           "    }\n"
           "    out = out c\n"
           "  }\n"
           "  return out\n"
           "}\n";
}

// parse_manifest compares a manifest's first line with this text exactly, so changing it makes
// every manifest written before the change unreadable.
std::string_view manifest_header() {
    return "index\tseed\tstructure\tatoms\tcutoff_ev\tcutoff_from\ttotal_spin\ttasks\tstructure_sha256\t"
           "settings_sha256\n";
}

void append_manifest_row(std::string& out, std::size_t index, const ManifestRow& row,
                         std::string_view settings_sha256) {
    support::append_unsigned(out, index);
    out += '\t';
    append_tsv_field(out, row.seed);
    out += '\t';
    append_tsv_field(out, row.structure_file);
    out += '\t';
    support::append_unsigned(out, row.atoms);
    out += '\t';
    // With a cutoff, two fields are written: the energy and its source. Without one, "-\t-" fills
    // both, so every line keeps its ten fields.
    if (row.cutoff_ev) {
        support::append_unsigned(out, *row.cutoff_ev);
        out += '\t';
        if (row.cutoff_origin) {
            append_tsv_field(out, row.cutoff_origin->structure);
            out += '/';
            append_tsv_field(out, row.cutoff_origin->species);
            out += '/';
            append_tsv_field(out, row.cutoff_origin->potential);
        } else {
            out += "settings";
        }
    } else {
        out += "-\t-";
    }
    out += '\t';
    support::append_shortest(out, row.total_spin);
    out += '\t';
    // Each task name is escaped on its own and joined by a bare ','. An empty list leaves an empty
    // field, which parse_manifest refuses.
    for (std::size_t i = 0; i < row.tasks.size(); ++i) {
        if (i > 0) out += ',';
        append_tsv_field(out, row.tasks[i]);
    }
    out += '\t';
    out += row.structure_sha256;
    out += '\t';
    out += settings_sha256.empty() ? std::string_view("-") : settings_sha256;
    out += '\n';
}

std::string render_manifest(const std::vector<ManifestRow>& rows, std::string_view settings_sha256) {
    std::string out(manifest_header());
    // The reserve is only a guess of 256 bytes per line; longer lines simply grow the string.
    out.reserve(out.size() + rows.size() * 256);
    for (std::size_t i = 0; i < rows.size(); ++i) append_manifest_row(out, i + 1, rows[i], settings_sha256);
    return out;
}

std::string render_status_tsv(const std::vector<StatusRow>& rows) {
    std::string out = "index\tseed\tstate\ttask\tmessage\n";
    out.reserve(out.size() + rows.size() * 128);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        support::append_unsigned(out, i + 1);
        out += '\t';
        append_tsv_field(out, rows[i].seed);
        out += '\t';
        // The state word is written unescaped, while seed, task and message go through
        // append_tsv_field.
        out += state_word(rows[i].state.state);
        out += '\t';
        append_tsv_field(out, rows[i].state.task);
        out += '\t';
        append_tsv_field(out, rows[i].state.message);
        out += '\n';
    }
    return out;
}

std::string render_status_table(const std::vector<StatusRow>& rows) {
    // Widths start from the header words, so a column is never narrower than its heading.
    std::size_t seed_width = width_of("seed");
    std::size_t state_width = width_of("state");
    for (const auto& row : rows) {
        seed_width = std::max(seed_width, width_of(row.seed));
        state_width = std::max(state_width, state_word(row.state.state).size());
    }
    std::string out;
    pad(out, "seed", seed_width);
    pad(out, "state", state_width);
    out += "last message\n";
    for (const auto& row : rows) {
        // pad measures the shown seed, whose width equals that of the raw seed measured above,
        // because shown swaps single bytes below 0x80 for '?'.
        pad(out, shown(row.seed), seed_width);
        pad(out, state_word(row.state.state), state_width);
        out += shown(row.state.task);
        out += ": ";
        out += row.state.message;
        out += '\n';
    }
    out += render_state_counts(rows);
    return out;
}

std::string render_state_counts(const std::vector<StatusRow>& rows) {
    std::array<std::size_t, run_states.size()> counts{};
    for (const auto& row : rows) {
        const auto* at = std::find(run_states.begin(), run_states.end(), row.state.state);
        ++counts[static_cast<std::size_t>(at - run_states.begin())];
    }
    std::string out;
    // With no rows the line is just "0 seeds" and a line feed, since no count is non-zero and no
    // separator is written.
    support::append_unsigned(out, rows.size());
    out += rows.size() == 1 ? " seed" : " seeds";
    // The first count present is preceded by ": " and each later one by ", ", in run_states order
    // rather than the order of the rows.
    const char* separator = ": ";
    for (std::size_t i = 0; i < run_states.size(); ++i) {
        if (counts[i] == 0) continue;
        out += separator;
        support::append_unsigned(out, counts[i]);
        out += ' ';
        out += state_word(run_states[i]);
        separator = ", ";
    }
    out += '\n';
    return out;
}

}  // namespace seeding
