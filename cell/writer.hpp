#pragma once
// The .cell text of every type of the cell document model.
//
// A section is written either as a block or as a keyword line:
//
//   %BLOCK TAG\n<body>\n%ENDBLOCK TAG\n\n      (a block with a body)
//   %BLOCK TAG\n%ENDBLOCK TAG\n\n              (a block without one)
//   TAG : <value>\n                            (a keyword line)
//
// A block type satisfies `BlockDisplay`: `block_tag(x)` is its keyword and
// `entries(x)` its body, lines joined by single line feeds with none after the
// last. A keyword type satisfies `FieldDisplay`: `field_tag(x)` and `value(x)`.
// Every text form exists twice: `append_text(out, x)` appends to a string and
// `to_string(x)` returns a fresh one; both give the same characters.
//
// A document is its lattice block, its positions block, then its entries in
// order with one line feed between consecutive entries.
//
// Numbers are written through support/number_text.hpp: exact, correctly
// rounded and independent of any locale. Every real reads back as the same
// double: in its column's fixed form where that gives it back, else in the
// shortest text that does (a mass of 1e-300 amu, a mixture weight of 1/3 as
// 0.3333333333333333, so that weights keep their sum). Widths pad on the left
// and never cut.
// Rendering keeps no state and cannot fail.

#include <concepts>
#include <string>
#include <string_view>

#include "cell/model.hpp"

namespace cell {

// ---- Blocks ----------------------------------------------------------------

[[nodiscard]] std::string_view block_tag(const LatticeParamBlock& block);
[[nodiscard]] std::string_view block_tag(const IonicPositionBlock& block);
[[nodiscard]] std::string_view block_tag(const IonicConstraintsBlock& block);
[[nodiscard]] std::string_view block_tag(const ExtEFieldBlock& block);
[[nodiscard]] std::string_view block_tag(const ExtPressureBlock& block);
[[nodiscard]] std::string_view block_tag(const SpeciesMassBlock& block);
[[nodiscard]] std::string_view block_tag(const SpeciesPotBlock& block);
[[nodiscard]] std::string_view block_tag(const SpeciesLCAOStatesBlock& block);
[[nodiscard]] std::string_view block_tag(const SpectralKpointPath& block);

// Appends the block's body (no line feed after its last line).
void append_entries(std::string& out, const LatticeParamBlock& block);
void append_entries(std::string& out, const IonicPositionBlock& block);
void append_entries(std::string& out, const IonicConstraintsBlock& block);
void append_entries(std::string& out, const ExtEFieldBlock& block);
void append_entries(std::string& out, const ExtPressureBlock& block);
void append_entries(std::string& out, const SpeciesMassBlock& block);
void append_entries(std::string& out, const SpeciesPotBlock& block);
void append_entries(std::string& out, const SpeciesLCAOStatesBlock& block);
// One point per line, "k1 k2 k3 ! LABEL" (no comment for a point without a
// label), with a line "BREAK" before a point the path jumps to.
void append_entries(std::string& out, const SpectralKpointPath& block);
[[nodiscard]] std::string_view block_tag(const TextBlock& block);
// The lines as given, joined by line feeds.
void append_entries(std::string& out, const TextBlock& block);

// ---- Keyword lines ---------------------------------------------------------

[[nodiscard]] std::string_view field_tag(const KpointMPSpacing& field);
[[nodiscard]] std::string_view field_tag(const BSKpointPathSpacing& field);
[[nodiscard]] std::string_view field_tag(const FixAllCell& field);
[[nodiscard]] std::string_view field_tag(const FixCom& field);
[[nodiscard]] std::string_view field_tag(const SpectralKpointPathSpacing& field);
[[nodiscard]] std::string_view field_tag(const SpectralKpointMPSpacing& field);

void append_value(std::string& out, const KpointMPSpacing& field);
void append_value(std::string& out, const BSKpointPathSpacing& field);
void append_value(std::string& out, const FixAllCell& field);
void append_value(std::string& out, const FixCom& field);
void append_value(std::string& out, const SpectralKpointPathSpacing& field);
void append_value(std::string& out, const SpectralKpointMPSpacing& field);

// ---- The two interfaces ----------------------------------------------------

namespace detail {
template <class T>
concept HasBlockParts = requires(const T& block, std::string& out) {
    { block_tag(block) } -> std::convertible_to<std::string_view>;
    append_entries(out, block);
};
template <class T>
concept HasFieldParts = requires(const T& field, std::string& out) {
    { field_tag(field) } -> std::convertible_to<std::string_view>;
    append_value(out, field);
};
}  // namespace detail

// The block's body as a text of its own.
template <detail::HasBlockParts T>
[[nodiscard]] std::string entries(const T& block) {
    std::string out;
    append_entries(out, block);
    return out;
}

// The keyword line's value as a text of its own.
template <detail::HasFieldParts T>
[[nodiscard]] std::string value(const T& field) {
    std::string out;
    append_value(out, field);
    return out;
}

template <class T>
concept BlockDisplay = detail::HasBlockParts<T> && requires(const T& block) {
    { entries(block) } -> std::same_as<std::string>;
};

template <class T>
concept FieldDisplay = detail::HasFieldParts<T> && requires(const T& field) {
    { value(field) } -> std::same_as<std::string>;
};

// ---- Text forms ------------------------------------------------------------

// Block layout.
template <BlockDisplay T>
void append_text(std::string& out, const T& block) {
    const std::string_view tag = block_tag(block);
    out += "%BLOCK ";
    out += tag;
    out += '\n';
    const std::size_t body_start = out.size();
    append_entries(out, block);
    if (out.size() != body_start) out += '\n';
    out += "%ENDBLOCK ";
    out += tag;
    out += "\n\n";
}

// Keyword-line layout.
template <FieldDisplay T>
void append_text(std::string& out, const T& field) {
    out += field_tag(field);
    out += " : ";
    append_value(out, field);
    out += '\n';
}

// A keyword line given by name: "NAME : VALUE\n", or "NAME\n" when the value
// is empty.
void append_text(std::string& out, const KeywordLine& line);
// The section's text as it is.
void append_text(std::string& out, const VerbatimSection& section);

// The alternative held, written as itself.
void append_text(std::string& out, const CellEntries& entry);
// The keyword or block name an entry is written under ("FIX_ALL_CELL").
[[nodiscard]] std::string_view entry_name(const CellEntries& entry);
// Lattice block, positions block, then the entries joined by line feeds.
void append_text(std::string& out, const CellDocument& document);

template <class T>
    requires BlockDisplay<T> || FieldDisplay<T>
[[nodiscard]] std::string to_string(const T& section) {
    std::string out;
    append_text(out, section);
    return out;
}

[[nodiscard]] std::string to_string(const CellEntries& entry);
[[nodiscard]] std::string to_string(const CellDocument& document);

// One line of a positions block, without its line feed: the species in three
// characters (a labelled one, "Fe:1", left-aligned, never cut, and running
// into the padding of the first coordinate), the coordinates, then " SPIN="
// and the written spin (the ion's own, else its element's table spin) when
// `write_spins` is set and that spin is not zero, then the mixture if any.
// Species blocks write labelled species the same way in their columns.
void append_export_line(std::string& out, const IonicPosition& position, bool write_spins);

}  // namespace cell
