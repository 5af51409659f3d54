#pragma once
// Every keyword CASTEP reads from a .param or a .cell file, and the units it
// reads after a number: the tables of param/keywords/ (param_keywords.tsv,
// cell_keywords.tsv, units.tsv), which the build turns into the rows below
// (cmake/keyword_rows.cmake). The tables are the one place this knowledge is
// kept; param/keywords/README.md gives their sources.
//
// Names are matched as CASTEP matches them: without regard to case, and with
// the punctuation `_` and `.` ignored, so that CUTOFF_ENERGY, cut.off.energy
// and CUT_OFF_ENERGY are one keyword. No two rows collide under that rule.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace param {

enum class KeywordType : std::uint8_t {
    String,         // text; an enumeration when the row lists allowed values
    Integer,        // a whole number; an enumeration when the row lists allowed values
    RealNumber,     // a number
    Logical,        // true or false
    Physical,       // a number, optionally followed by a unit of the row's dimension
    IntegerVector,  // three whole numbers
    RealVector,     // three numbers
    Block,          // %BLOCK NAME ... %ENDBLOCK NAME
    Defined,        // the bare keyword
};

enum class KeywordStatus : std::uint8_t {
    Current,
    Obsolete,  // the documentation calls it withdrawn, obsolete, deprecated or kept for backward compatibility
    Legacy,    // CASTEP 18.1 lists it, the current documentation does not
};

enum class KeywordFile : std::uint8_t { Param, Cell };

struct KeywordRow {
    std::string_view name;                      // upper case, as CASTEP documents it
    KeywordType type = KeywordType::String;
    std::string_view dimension;                 // of a Physical row: "energy", ...; empty when undocumented
    std::span<const std::string_view> allowed;  // upper case; empty: any value of the type
    // Other names of the setting (listed on both rows), and the replacement of
    // an old keyword that is no exact synonym (listed on the old row only).
    std::span<const std::string_view> aliases;
    std::string_view section;  // "geometry", "xc_definition_block", "kpoints", ...
    KeywordStatus status = KeywordStatus::Current;
    KeywordFile file = KeywordFile::Param;
};

struct UnitRow {
    std::string_view dimension;     // "energy", "temperature", ...
    std::string_view unit;          // lower case, as written after a value
    std::optional<double> factor;   // one `unit` in `default_unit`; none where no source gives it
    std::string_view default_unit;  // the dimension's unit when a value has none
};

// Every row: the .param keywords, then the .cell keywords, each sorted by name.
[[nodiscard]] std::span<const KeywordRow> keyword_rows();
[[nodiscard]] std::span<const UnitRow> unit_rows();

// The row a name gives (case, `_` and `.` ignored); none for any other name.
[[nodiscard]] const KeywordRow* find_keyword(std::string_view name);

// The unit of `dimension` a word names, compared without regard to case.
[[nodiscard]] const UnitRow* find_unit(std::string_view dimension, std::string_view word);

// The unit identifiers of a dimension, in table order; empty for a dimension
// without units.
[[nodiscard]] std::vector<std::string_view> units_of(std::string_view dimension);

// Whether two rows are names of one setting: each lists the other among its
// aliases (a synonym, such as SPIN_POLARIZED for SPIN_POLARISED).
[[nodiscard]] bool synonyms(const KeywordRow& a, const KeywordRow& b);

// The row that stands for every row linked to `row` by aliases, in either
// direction and through others: two names with one setting row may not be
// set together, since CASTEP would read two values for one setting.
[[nodiscard]] const KeywordRow& setting_row(const KeywordRow& row);

// The keyword that replaces an obsolete or legacy one: its first alias that
// is current; none when no alias is.
[[nodiscard]] const KeywordRow* replacement(const KeywordRow& row);

}  // namespace param
