#pragma once
// Setting any keyword of a .param document by its name, as a settings file
// names it: the name in any case ("xc_functional"), the value a string, a
// whole number, a real number or true/false, checked against the keyword's
// kind and allowed values.
//
//  - flags take true/false; whole-number keywords whole numbers (a real that
//    is whole is taken); real keywords numbers.
//  - enumerations take their member texts in any case ("pbesol" -> PBESOL);
//    those whose texts are numbers (IPRINT) or True/False (SPIN_POLARISED)
//    also take a whole number or true/false.
//  - keywords with a unit take a plain number, which is written without a
//    unit and so is read in CASTEP's default unit for it, or a string of a
//    number and one of the keyword's units: "0.05 eV" is written "0.05 eV".
//  - text keywords take text that reads back as itself from a .param line.
//
// A refusal says what was expected and what was found, and names the near
// miss of a keyword or of an enumeration member ("did you mean ...?"). It does
// not repeat the keyword's name: the caller puts it in front.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "param/keyword_values.hpp"
#include "param/model.hpp"

namespace param {

// One keyword and its value, as the user wrote them.
struct KeywordSetting {
    std::string name;
    ParamValue value;
    bool operator==(const KeywordSetting&) const = default;
};

// Every keyword a document can hold, in the order they are written.
[[nodiscard]] std::span<const std::string_view> keyword_texts();

// The keyword a name gives (any case): its text as written in .param files,
// "XC_FUNCTIONAL" for "xc_functional"; none when there is no such keyword.
[[nodiscard]] std::optional<std::string_view> keyword_text(std::string_view name);

// The kind of value a keyword of the model holds.
enum class ValueKind : std::uint8_t {
    Boolean,   // true or false
    Whole,     // a whole number
    Number,    // a number
    Quantity,  // a number and an optional unit
    Member,    // one of an enumeration's texts
    FreeText,  // text (a file name, "Default", a checkpoint choice)
    Bare,      // the keyword alone (STOP)
    Block,     // %BLOCK XC_DEFINITION
    InBlock,   // a line inside the XC_DEFINITION block
};

// The kind of value of a keyword of the model, given as its text; none for
// any other name.
[[nodiscard]] std::optional<ValueKind> value_kind(std::string_view keyword);

// The keywords that take the same place as `keyword` (given as its text):
// setting one of them removes the others, since CASTEP refuses them
// together. Empty for a keyword without alternatives.
//   BASIS_PRECISION, CUT_OFF_ENERGY       FINE_GMAX, FINE_GRID_SCALE
//   NBANDS, NEXTRA_BANDS, PERC_EXTRA_BANDS  (and the BS_ forms)
//   CONTINUATION, REUSE                   BACKUP_INTERVAL, NUM_BACKUP_ITER
[[nodiscard]] std::span<const std::string_view> alternatives(std::string_view keyword);

// Whether `set_keyword` would take the name and the value, without a document.
[[nodiscard]] std::expected<void, std::string> check_keyword(std::string_view name, const ParamValue& value);

// Sets the keyword, adding the group that holds it when the document has none
// and removing its alternatives. On a refusal the document is left as it was.
[[nodiscard]] std::expected<void, std::string> set_keyword(CastepParam& document, std::string_view name,
                                                           const ParamValue& value);

// Sets every keyword in order, a later setting of a keyword replacing an
// earlier one; then a keyword of the document that only repeats another
// follows it unless it was set itself: BS_XC_FUNCTIONAL becomes XC_FUNCTIONAL's
// band-structure form, and goes (so that CASTEP takes XC_FUNCTIONAL) when the
// functional has none (BLYP). A refusal is "NAME: what is wrong"; the settings
// before it stay set.
[[nodiscard]] std::expected<void, std::string> set_keywords(CastepParam& document,
                                                            std::span<const KeywordSetting> settings);

}  // namespace param
