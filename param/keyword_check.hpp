#pragma once
// A value as a settings file gives it, checked against a keyword of the table
// (param/keyword_table.hpp), and the exact text written for it after
// "KEYWORD : ". By the keyword's type:
//
//  - string with allowed values: one of them in any case, written as the
//    table spells it (upper case, spaces and punctuation kept: "SELF
//    CONSISTENT", "D3(BJ)"). Some lists are open:
//      * every *XC_FUNCTIONAL also takes a libXC functional, LIBXC_<name>;
//      * FF_MODEL takes allowed values joined by ":" (QUIP:MACE);
//      * WRITE_CHECKPOINT takes SUCCESS=, FAILURE= or BACKUP= directly
//        followed by an allowed value;
//    all written upper case.
//  - string unit selector (a *_UNIT keyword the table gives no values for):
//    a unit of its dimension in any case, written as given.
//  - *_MP_OFFSET: three fractions (an array of numbers, or one string of
//    three numbers), or INCLUDE_GAMMA in any case.
//  - any other string: text that reads back as itself from a line (not empty,
//    no control characters, no #, ! or ;, no white space at either end).
//  - integer: a whole number (a real that is whole is taken); with allowed
//    values (IPRINT, DELTASCF_MODE, NSPINS, OPT_STRATEGY_BIAS), one of them.
//  - real: a finite number, written in its shortest exact text.
//  - logical: true or false, written true / false.
//  - physical: a finite number, written bare and so read in CASTEP's default
//    unit for the keyword; or a string of a number and a unit of the keyword's
//    dimension in any case ("0.05 eV/ang"), written with the number in its
//    shortest exact text and the unit as given. A keyword whose dimension is
//    not documented takes a bare number only.
//  - integer or real vector: an array of three (whole) numbers, written
//    separated by single spaces.
//  - defined: true only; the keyword is written bare.
//  - block: refused, since one value cannot give the lines of a block.
//
// A number is refused when negative for a keyword that takes none (see
// takes_no_negative).
//
// A refusal says what was expected and what was found, quoting the value, and
// names a near miss among allowed values; the caller puts the keyword in front.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "param/keyword_table.hpp"
#include "param/keyword_values.hpp"

namespace param {

// What a value of the keyword must be: "true or false", "one of NONE, TS, ...".
[[nodiscard]] std::string expected_value(const KeywordRow& row);

// The text written for a scalar value, or why the value is refused.
[[nodiscard]] std::expected<std::string, std::string> written_value(const KeywordRow& row, const ParamValue& value);

// The text written for an array of values (vectors, *_MP_OFFSET), or why it
// is refused.
[[nodiscard]] std::expected<std::string, std::string> written_array(const KeywordRow& row,
                                                                    std::span<const ParamValue> items);

// Whether CASTEP takes no negative number for the keyword, as its name says
// that it is a tolerance, a count, a size or a limit. The rule, on the name:
//   ends in   _TOL _ITER _CYCLES _STEPS _WIN _NPOINTS _SPACING _WIDTH _SIZE
//             NBANDS EXTRA_BANDS _STATES
//   contains  MAX_ NUM_ CUT_OFF_ENERGY   (at the start or after a "_")
// (ELEC_ENERGY_TOL, GEOM_MAX_ITER, NUM_OCC_CYCLES, MAX_SCF_CYCLES, ...), and
// only for integer, real and physical keywords.
[[nodiscard]] bool takes_no_negative(const KeywordRow& row);

// Refuses a negative number, alone or before a unit, for a keyword that
// takes none; any other value passes (its type is checked elsewhere).
[[nodiscard]] std::expected<void, std::string> check_sign(const KeywordRow& row, const ParamValue& value);

// A whole line as a .param or .cell file holds it: "NAME : VALUE", or the bare
// name of a defined keyword (whose value text alone is empty).
[[nodiscard]] std::string keyword_line(std::string_view name, std::string_view value);

}  // namespace param
