#pragma once
// The lowest layer of the .cell reader: a forward-only cursor over the file's
// text, the recognition of comment and blank lines and of section headers
// (blocks opened by "%BLOCK" and one-line fields), the raw text of a block's
// body or a field's value, and the two readers of real numbers that every
// keyword parser shares.
//
// Every operation takes the cursor by reference and advances it past what it
// consumed when it succeeds. Failures carry no message (an empty optional or
// `false`); the document assembly decides what each one means. After a failure
// the cursor is not used again, except where an operation promises to leave it
// unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cell/model.hpp"

namespace cell {

// The part of the input not yet read. It views text that the caller keeps alive.
using Cursor = std::string_view;

enum class LatticeKeywords : std::uint8_t { LATTICE_ABC, LATTICE_CART };

enum class KpointKeywords : std::uint8_t {
    KPOINT_LIST,
    KPOINT_MP_GRID,
    KPOINT_MP_SPACING,
    KPOINT_MP_OFFSET,
    BS_KPOINT_LIST,
    BS_KPOINT_PATH,
    BS_KPOINT_PATH_SPACING,
};

enum class SpeciesKeywords : std::uint8_t { SPECIES_LCAO_STATES, SPECIES_MASS, SPECIES_POT };

// The alternatives of `CellSection`: what the next section of the text is.
namespace section {
struct Lattice {
    LatticeKeywords keyword;
    bool operator==(const Lattice&) const = default;
};
struct Positions {
    PositionsKeywords keyword;
    bool operator==(const Positions&) const = default;
};
struct Kpoint {
    KpointKeywords keyword;
    bool operator==(const Kpoint&) const = default;
};
struct Species {
    SpeciesKeywords keyword;
    bool operator==(const Species&) const = default;
};
// A block whose name the reader does not read.
struct OtherBlock {
    bool operator==(const OtherBlock&) const = default;
};
// A field whose name the reader does not read.
struct OtherField {
    bool operator==(const OtherField&) const = default;
};
// Nothing but blank and comment lines remains.
struct End {
    bool operator==(const End&) const = default;
};
}  // namespace section

using CellSection = std::variant<section::Lattice, section::Positions, section::Kpoint, section::Species,
                                 section::OtherBlock, section::OtherField, section::End>;

// The rest of the current line, cut at the first "!" or "#" and trimmed of
// white space at both ends. Consumes the line and its ending ("\n" or "\r\n";
// the end of the text stands in for it). Fails on a carriage return that is not
// followed by a line feed. The result views the cursor's text.
[[nodiscard]] std::optional<std::string_view> effective_line(Cursor& cursor);

// Consumes one comment line ("!" or "#" as the very first character, the rest
// of the line, then a line ending) or one blank line (a line ending right at
// the cursor); succeeds without consuming on an empty cursor. Otherwise returns
// false and leaves the cursor unchanged.
[[nodiscard]] bool skip_comments_blank_lines(Cursor& cursor);

// Skips blank and comment lines up to the next section header or the end.
void skip_to_section(Cursor& cursor);

// Skips blank and comment lines, reads the header of the next section and
// classifies it. After a block header the cursor stands at the start of the
// block's first body line; after a field header directly behind the field's
// name. Fails only when a recognised name is followed by further characters
// (as in "POSITIONS_FRAC_INTERMEDIATE").
[[nodiscard]] std::optional<CellSection> current_sections(Cursor& cursor);

// The name of the section whose header starts at the cursor, as written: the
// rest of a block's header line, or a field's name cut at any comment and
// trimmed. The cursor is not moved.
[[nodiscard]] std::string_view header_name(Cursor cursor);

// Where `get_block_data` fails for a body that starts at the cursor: the index
// (0 for the cursor's own line) of the first line of the body or its end line
// that holds a lone carriage return; nothing when no end line follows.
[[nodiscard]] std::optional<std::size_t> block_fault_line(Cursor cursor);

// The body of a block, from the cursor up to the first "%" anywhere in the
// text, as its cleaned lines (see `effective_line`) joined by "\n". Consumes
// the body and the end line that begins at that "%". Fails when no "%" follows
// or a line of the body or the end line holds a lone carriage return.
[[nodiscard]] std::optional<std::string> get_block_data(Cursor& cursor);

// The value of a field: the cleaned rest of the line with every ":" removed and
// leading white space trimmed; then one leading "=" and the white space after
// it are dropped, so that "KEY = v", "KEY : v" and "KEY v" read alike.
// Consumes the line. Fails as `effective_line`.
[[nodiscard]] std::optional<std::string> get_field_data(Cursor& cursor);

// The double that the whole text denotes: an optional sign, then
//   - "inf", "infinity" or "nan" in any letter case;
//   - a decimal number: digits with an optional point and further digits, or a
//     point and one or more digits, then an optional exponent (a letter "e",
//     "E", "d" or "D", an optional sign, one or more digits: 1.5d-3 is 0.0015);
//   - a fraction N/M: two runs of digits joined by "/", M not zero; its value
//     is double(N) / double(M) with the sign in front (-1/4 is -0.25).
// Correctly rounded; beyond the largest double gives an infinity of the sign,
// below the smallest gives a zero of the sign. Anything else fails, a fraction
// with a point or an exponent in either part included (1/2.5, 1.5/2).
[[nodiscard]] std::optional<double> number_from_text(std::string_view text);

// Reads the longest number at the front of the cursor and leaves what follows.
// The forms are those of `number_from_text`, except that no sign may stand
// before "nan", and that a mantissa followed by an exponent letter without
// digits is no number at all (1.5d, 1.5E+, 1.5done). A "/" right after a
// mantissa of digits only starts a fraction: the whole number fails unless
// digits of a nonzero value follow (1/0, 1/, 1/x, 1/-2 fail), and nothing more
// belongs to it (1/2e3 leaves e3). After any other mantissa the "/" is left
// (1./2 reads 1. and leaves /2). Fails without consuming when no number
// stands there.
[[nodiscard]] std::optional<double> take_float(Cursor& cursor);

// Calls `visit(line, index)` for every non-empty line of block data (the texts
// that `get_block_data` joins with "\n"), in order, with the line's index in
// the data (0 for the first, blank and comment lines counted), while `visit`
// returns true. Returns false as soon as `visit` does.
template <typename Visit>
bool for_each_numbered_line(std::string_view data, Visit&& visit) {
    std::size_t index = 0;
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        const std::string_view line = data.substr(0, end);
        data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
        if (!line.empty() && !visit(line, index)) return false;
        ++index;
    }
    return true;
}

// Calls `visit(line)` for every non-empty line of block data, in order, while
// `visit` returns true. Returns false as soon as `visit` does.
template <typename Visit>
bool for_each_nonempty_line(std::string_view data, Visit&& visit) {
    return for_each_numbered_line(data, [&visit](std::string_view line, std::size_t) { return visit(line); });
}

}  // namespace cell
