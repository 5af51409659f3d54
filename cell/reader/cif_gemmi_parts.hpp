#pragma once
// Shared by the C++17 files of the CIF reader that include gemmi: the failure
// they return, and the two jobs cif_gemmi.cpp hands out (the symmetry, the
// sites). Never included by the C++23 side; see cif_gemmi.hpp.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gemmi/cifdoc.hpp>
#include <gemmi/numb.hpp>
#include <gemmi/symmetry.hpp>

#include "cell/reader/cif_gemmi.hpp"

namespace cell::cif_detail {

namespace cif = gemmi::cif;

using Failure = GemmiFailure;

template <class T>
using Result = std::variant<T, Failure>;

template <class T>
Failure* failed(Result<T>& result) {
    return std::get_if<Failure>(&result);
}

// A piece of the input in a message's text.
struct Input {
    std::string_view text;
};
[[nodiscard]] inline Input input(std::string_view text) { return Input{text}; }

// A message's text from the reader's own words (anything a std::string can be
// appended) and pieces of the input: text("the space group ", input(symbol),
// " is not known").
template <class... Parts>
GemmiText text(const Parts&... parts) {
    GemmiText out;
    out.pieces.emplace_back();
    const auto add = [&out](const auto& part) {
        if constexpr (std::is_same_v<std::decay_t<decltype(part)>, Input>) {
            out.pieces.emplace_back(part.text);
            out.pieces.emplace_back();
        } else {
            out.pieces.back() += part;
        }
    };
    (add(parts), ...);
    return out;
}

// `value` in decimal.
std::string decimal(std::size_t value);

// The line gemmi gives the item of `column` (a pair or a loop's `loop_`);
// 0 when none.
std::size_t line_of(const cif::Column& column);

// A CIF number (an uncertainty in brackets allowed) that is finite; nullopt for
// anything else, including '?' and '.'.
std::optional<double> finite_number(const std::string& text);

// Every operation of the structure's space group, the identity first and each
// once: from the first source the block has of the operations loop, the Hall
// symbol, the Hermann-Mauguin symbol, the magnetic operations and centrings,
// and the number alone; just the identity when it has none, unless a tag
// names the symmetry in a form not read (a magnetic group's name alone, a
// Schoenflies symbol), which is refused. Appends a warning when the number
// alone or nothing gave the group. `alpha` and `gamma` tell a
// rhombohedral R symbol's two settings apart.
Result<std::vector<gemmi::Op>> space_group_operations(cif::Block& block, double alpha, double gamma,
                                                      std::vector<GemmiText>& warnings);

// A failure naming the first tag of a modulated structure (wave vectors, a
// superspace group, Fourier terms of the sites), whose atoms are no one
// three-dimensional periodic set; none for any other block.
std::optional<Failure> modulated_structure(const cif::Block& block);

// Every operation of a SHELX file's group, the identity first and each once:
// its SYMM operations (the identity implied), each with the inversion when
// LATT is positive, each with the centring translations of |LATT|. The list
// must form a group, as a CIF's.
Result<std::vector<gemmi::Op>> shelx_operations(const GemmiShelxSymmetry& symmetry);

// `op` applied to fractional coordinates, each wrapped into [0, 1).
std::array<double, 3> image_of(const gemmi::Op& op, const std::array<double, 3>& x);

// An atom site as the file gives it.
struct SiteRow {
    GemmiSite site;
    std::array<double, 3> fract{};
};

// The sites of the atom-site loop that are atoms, in the order of the rows.
// Appends a warning for each row skipped as a residual-density peak and one
// when the file gives magnetic moments. `cif_text` is the text the block was
// read from: a failure gives the line of the value at fault.
Result<std::vector<SiteRow>> read_sites(std::string_view cif_text, cif::Block& block, int last_atomic_number,
                                        std::vector<GemmiText>& warnings);

}  // namespace cell::cif_detail
