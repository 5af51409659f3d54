#pragma once
// The in-memory form of one .cell file: lattice, ionic positions and an ordered
// list of further sections (the species blocks a reader keeps, and the
// k-point spacing, fixed cell, constraints and fields the written task cells
// add). All types are plain values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "periodic_table/element.hpp"
#include "support/units.hpp"

namespace cell {

using periodic_table::ElementSymbol;
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// ---- Units -----------------------------------------------------------------

using support::ChargeUnit;
using support::ForceUnit;
using support::InvLengthUnit;
using support::LengthUnit;
using support::PressureUnit;

// Force per charge; the default (not written) is eV/Å per elementary charge.
struct EFieldUnit {
    ChargeUnit charge = ChargeUnit::ElementaryCharge;
    ForceUnit force = ForceUnit::EvPerAng;
    bool operator==(const EFieldUnit&) const = default;
};

// The force text, "/", then the charge text.
[[nodiscard]] std::string to_string(EFieldUnit unit);

// ---- Lattice ---------------------------------------------------------------

struct LatticeCart {
    Mat3 vectors{};  // a, b, c
    bool operator==(const LatticeCart&) const = default;
};

struct LatticeABC {
    Vec3 lengths{};  // a, b, c
    Vec3 angles{};   // alpha, beta, gamma
    bool operator==(const LatticeABC&) const = default;
};

using LatticeParam = std::variant<LatticeCart, LatticeABC>;

struct LatticeParamBlock {
    LatticeParam parameter;
    LengthUnit unit = LengthUnit::Ang;
    // The 1-based line of the input that gave the block's first row; 0 when
    // none (a lattice made in code, or a format without such a line).
    std::size_t line = 0;
    bool operator==(const LatticeParamBlock&) const = default;
};

// ---- Positions -------------------------------------------------------------

enum class PositionsKeywords : std::uint8_t { POSITIONS_FRAC, POSITIONS_ABS };
[[nodiscard]] std::string_view to_string(PositionsKeywords keyword);

struct Mixture {
    std::uint64_t index = 0;
    double weight = 0.0;
    bool operator==(const Mixture&) const = default;
};

struct IonicPosition {
    ElementSymbol element = ElementSymbol::H;
    Vec3 coordinates{};
    std::optional<Mixture> mixture;
    // The spin the input gave this ion; absent means the element's table spin.
    std::optional<double> spin{};
    // The species label after "El:" (1 to 8 ASCII letters, digits and "_");
    // empty when the ion has none.
    std::string label{};
    // The 1-based line of the input that gave the ion; 0 when none (a CIF
    // site expanded by symmetry, an ion made in code).
    std::size_t line = 0;
    bool operator==(const IonicPosition&) const = default;
};

// The spin written for an ion: the one its input line gave, otherwise its
// element's table spin (zero for a value outside the table).
[[nodiscard]] double written_spin(const IonicPosition& position);

struct IonicPositionBlock {
    std::vector<IonicPosition> positions;
    PositionsKeywords keyword = PositionsKeywords::POSITIONS_FRAC;
    bool write_spins = false;
    LengthUnit unit = LengthUnit::Ang;
    bool operator==(const IonicPositionBlock&) const = default;
};

// ---- Sections the task cells write ---------------------------------------

// The Monkhorst-Pack spacing of the main calculation's k-points.
struct KpointMPSpacing {
    double spacing = 0.0;
    InvLengthUnit unit = InvLengthUnit::Ang;
    bool operator==(const KpointMPSpacing&) const = default;
};

// The spacing of the points along a band-structure path.
struct BSKpointPathSpacing {
    double spacing = 0.0;
    InvLengthUnit unit = InvLengthUnit::Ang;
    bool operator==(const BSKpointPathSpacing&) const = default;
};

// The spacing of the points along the path of a spectral (band-structure)
// calculation.
struct SpectralKpointPathSpacing {
    double spacing = 0.0;
    InvLengthUnit unit = InvLengthUnit::Ang;
    bool operator==(const SpectralKpointPathSpacing&) const = default;
};

// The Monkhorst-Pack spacing of a spectral calculation's k-points (a density
// of states on a finer mesh than the main calculation's).
struct SpectralKpointMPSpacing {
    double spacing = 0.0;
    InvLengthUnit unit = InvLengthUnit::Ang;
    bool operator==(const SpectralKpointMPSpacing&) const = default;
};

// One corner of a band-structure path: fractional coordinates on the
// reciprocal vectors of the cell it is written with, its label (GAMMA, X_1),
// and whether the path jumps to it from the point before instead of running
// there (a break between two disconnected runs; never before the first).
struct PathPoint {
    Vec3 coordinates{};
    std::string label{};
    bool break_before = false;
    bool operator==(const PathPoint&) const = default;
};

// The corners of a band-structure path, in order.
struct SpectralKpointPath {
    std::vector<PathPoint> points;
    bool operator==(const SpectralKpointPath&) const = default;
};

struct FixAllCell {
    bool fixed = false;
    bool operator==(const FixAllCell&) const = default;
};
struct FixCom {
    bool fixed = false;
    bool operator==(const FixCom&) const = default;
};

// An ionic constraints block without constraints.
struct IonicConstraintsBlock {
    bool operator==(const IonicConstraintsBlock&) const = default;
};

struct ExtEFieldBlock {
    Vec3 field{};
    EFieldUnit unit{};
    bool operator==(const ExtEFieldBlock&) const = default;
};

struct ExtPressureBlock {
    std::array<double, 6> tensor{};  // xx, xy, xz, yy, yz, zz
    PressureUnit unit = PressureUnit::Gpa;
    bool operator==(const ExtPressureBlock&) const = default;
};

// ---- Sections the study's settings and a structure file's own sections give -

// A keyword line given by name: "NAME : VALUE", or the name alone for a
// keyword that is present or absent (SYMMETRY_GENERATE).
struct KeywordLine {
    std::string name;   // as written, upper case
    std::string value;  // the value's text; empty for a keyword written alone
    bool operator==(const KeywordLine&) const = default;
};

// A block given by name and its lines (a unit line, when it has one, first).
struct TextBlock {
    std::string name;                // as written, upper case
    std::vector<std::string> lines;  // without line feeds
    bool operator==(const TextBlock&) const = default;
};

// A section of a structure file written unchanged: a block from its %BLOCK
// line to its %ENDBLOCK line, or a keyword line, as the file holds them.
struct VerbatimSection {
    std::string name;  // upper case
    std::string text;  // every line ended by a line feed
    bool operator==(const VerbatimSection&) const = default;
};

// ---- Species ---------------------------------------------------------------

// An element with an optional species label ("Fe:1" is Fe with label "1").
struct SpeciesName {
    ElementSymbol element = ElementSymbol::H;
    std::string label{};
    bool operator==(const SpeciesName&) const = default;
};

// One row of a SPECIES_MASS block; rows read from a file carry their 1-based
// line (0 for a row made in code).
struct SpeciesMass {
    ElementSymbol element = ElementSymbol::H;
    double mass = 0.0;  // in atomic mass units
    std::string label{};
    std::size_t line = 0;
    bool operator==(const SpeciesMass&) const = default;
};

struct SpeciesMassBlock {
    std::vector<SpeciesMass> masses;
    // One row per species, in order, with its element's table mass.
    [[nodiscard]] static SpeciesMassBlock from_species(const std::vector<SpeciesName>& species);
    bool operator==(const SpeciesMassBlock&) const = default;
};

// The built-in pseudopotential libraries a SPECIES_POT entry may name instead
// of a file: NCP, QC5, HARD, C7, C8, C9, C17, C18, C19, NCP9, NCP17, NCP18 and
// NCP19, in any ASCII letter case.
[[nodiscard]] bool names_potential_library(std::string_view entry);

// Whether a SPECIES_POT entry names a pseudopotential file: not when it holds
// "|" or "(" (a definition generated on the fly) or names a library.
[[nodiscard]] bool names_potential_file(std::string_view entry);

struct SpeciesPot {
    // Absent for a line holding only a library name, which stands for every
    // species.
    std::optional<ElementSymbol> element = ElementSymbol::H;
    std::string pot_file;
    std::string label{};
    std::size_t line = 0;
    bool operator==(const SpeciesPot&) const = default;
};

struct SpeciesPotBlock {
    std::vector<SpeciesPot> potentials;
    // One row per species, in order, with its element's table file.
    [[nodiscard]] static SpeciesPotBlock from_species(const std::vector<SpeciesName>& species);
    bool operator==(const SpeciesPotBlock&) const = default;
};

struct LCAOBasis {
    ElementSymbol element = ElementSymbol::H;
    std::uint8_t num_states = 0;
    std::string label{};
    std::size_t line = 0;
    bool operator==(const LCAOBasis&) const = default;
};

struct SpeciesLCAOStatesBlock {
    std::vector<LCAOBasis> states;
    // One row per species, in order, with its element's table count.
    [[nodiscard]] static SpeciesLCAOStatesBlock from_species(const std::vector<SpeciesName>& species);
    bool operator==(const SpeciesLCAOStatesBlock&) const = default;
};

// ---- Document --------------------------------------------------------------

using CellEntries = std::variant<KpointMPSpacing, BSKpointPathSpacing, FixAllCell, FixCom, IonicConstraintsBlock,
                                 ExtEFieldBlock, ExtPressureBlock, SpeciesMassBlock, SpeciesPotBlock,
                                 SpeciesLCAOStatesBlock, SpectralKpointPathSpacing, SpectralKpointMPSpacing,
                                 SpectralKpointPath, KeywordLine, TextBlock, VerbatimSection>;

struct CellDocument {
    LatticeParamBlock lattice;
    IonicPositionBlock ionic_positions;
    std::optional<std::vector<CellEntries>> entries;  // absent and empty render the same

    CellDocument(LatticeParamBlock lattice_block, IonicPositionBlock positions,
                 std::optional<std::vector<CellEntries>> entry_list = std::nullopt)
        : lattice(std::move(lattice_block)),
          ionic_positions(std::move(positions)),
          entries(std::move(entry_list)) {}

    // Replaces the entry list.
    void set_entries(std::optional<std::vector<CellEntries>> entry_list) { entries = std::move(entry_list); }
    // Distinct elements of the positions, ascending by atomic number.
    [[nodiscard]] std::vector<ElementSymbol> get_elements() const;
    // The species of the positions: every distinct element ascending by atomic
    // number (the bare element when some ion carries no label), each followed
    // by its distinct labels in order of first appearance.
    [[nodiscard]] std::vector<SpeciesName> get_species() const;
    // Sum, in ion order, of the spin written for every ion (`written_spin`).
    [[nodiscard]] double total_spin() const;

    bool operator==(const CellDocument&) const = default;
};

}  // namespace cell
