#pragma once
// The in-memory form of one .cell file: lattice, ionic positions and an ordered
// list of further sections (k-points, constraints, fields, species blocks,
// symmetry operations). All types are plain values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cell/reader/parse_error.hpp"
#include "periodic_table/element.hpp"

namespace cell {

using periodic_table::ElementSymbol;
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// ---- Units -----------------------------------------------------------------

enum class LengthUnit : std::uint8_t { Bohr, Meter, Centimeter, Nanometer, Ang };
enum class InvLengthUnit : std::uint8_t { Bohr, Meter, Nanometer, Ang };
enum class ForceUnits : std::uint8_t { HartreePerBohr, EvPerAng, Newton };
enum class ChargeUnits : std::uint8_t { ElementaryCharge, Coulomb };
enum class PressureUnits : std::uint8_t { HartreePerBohr3, EvPerAng3, Pa, Mpa, Gpa, Atm, Bar, Mbar };

// Force per charge; the default (not written) is eV/Å per elementary charge.
struct EFieldUnit {
    ChargeUnits charge = ChargeUnits::ElementaryCharge;
    ForceUnits force = ForceUnits::EvPerAng;
    bool operator==(const EFieldUnit&) const = default;
};

[[nodiscard]] std::string_view to_string(LengthUnit unit);
[[nodiscard]] std::string_view to_string(InvLengthUnit unit);
[[nodiscard]] std::string_view to_string(ForceUnits unit);
[[nodiscard]] std::string_view to_string(ChargeUnits unit);
[[nodiscard]] std::string_view to_string(PressureUnits unit);
// The force text, "/", then the charge text.
[[nodiscard]] std::string to_string(EFieldUnit unit);

// Exact, case-sensitive: "bohr", "a0", "m", "cm", "nm", "ang"; anything else is
// CellParseError::Invalid.
[[nodiscard]] std::expected<LengthUnit, CellParseError> parse_length_unit(std::string_view text);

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

// ---- K-points --------------------------------------------------------------

enum class KpointTarget : std::uint8_t { Scf, BandStructure, Phonon };

struct WeightedKpoint {
    Vec3 coordinates{};
    double weight = 0.0;
    bool operator==(const WeightedKpoint&) const = default;
};

struct KpointListBlock {
    std::vector<WeightedKpoint> kpoints;
    KpointTarget target = KpointTarget::Scf;
    bool operator==(const KpointListBlock&) const = default;
};

struct KpointMPGrid {
    std::array<std::uint32_t, 3> grid{};
    KpointTarget target = KpointTarget::Scf;
    bool operator==(const KpointMPGrid&) const = default;
};

struct KpointMPSpacing {
    double spacing = 0.0;
    InvLengthUnit unit = InvLengthUnit::Ang;
    KpointTarget target = KpointTarget::Scf;
    bool operator==(const KpointMPSpacing&) const = default;
};

struct BSKpointPath {
    std::vector<Vec3> points;
    bool operator==(const BSKpointPath&) const = default;
};

struct BSKpointPathSpacing {
    double spacing = 0.0;
    InvLengthUnit unit = InvLengthUnit::Ang;
    bool operator==(const BSKpointPathSpacing&) const = default;
};

// K-point sampling of the main calculation.
using KpointSettings = std::variant<KpointListBlock, KpointMPGrid, KpointMPSpacing>;
// K-points of a band-structure calculation.
using NCKpointSettings = std::variant<KpointListBlock, BSKpointPath, BSKpointPathSpacing>;

// ---- Constraints -----------------------------------------------------------

struct FixAllCell {
    bool fixed = false;
    bool operator==(const FixAllCell&) const = default;
};
struct FixAllIons {
    bool fixed = false;
    bool operator==(const FixAllIons&) const = default;
};
struct FixCom {
    bool fixed = false;
    bool operator==(const FixCom&) const = default;
};

struct IonicConstraint {
    std::uint64_t number = 0;
    ElementSymbol element = ElementSymbol::H;
    std::uint64_t ion_index = 0;
    Vec3 coefficients{};
    bool operator==(const IonicConstraint&) const = default;
};

struct IonicConstraintsBlock {
    std::vector<IonicConstraint> constraints;
    bool operator==(const IonicConstraintsBlock&) const = default;
};

// ---- External fields -------------------------------------------------------

struct ExtEFieldBlock {
    Vec3 field{};
    EFieldUnit unit{};
    bool operator==(const ExtEFieldBlock&) const = default;
};

struct ExtPressureBlock {
    std::array<double, 6> tensor{};  // xx, xy, xz, yy, yz, zz
    PressureUnits unit = PressureUnits::Gpa;
    bool operator==(const ExtPressureBlock&) const = default;
};

// ---- Species ---------------------------------------------------------------

// An element with an optional species label ("Fe:1" is Fe with label "1").
struct SpeciesName {
    ElementSymbol element = ElementSymbol::H;
    std::string label{};
    bool operator==(const SpeciesName&) const = default;
};

struct SpeciesMass {
    ElementSymbol element = ElementSymbol::H;
    double mass = 0.0;
    std::string label{};
    bool operator==(const SpeciesMass&) const = default;
};

struct SpeciesMassBlock {
    std::vector<SpeciesMass> masses;
    // One row per element, in order, with the table's mass.
    [[nodiscard]] static SpeciesMassBlock from_elements(const std::vector<ElementSymbol>& elements);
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
    bool operator==(const SpeciesPot&) const = default;
};

struct SpeciesPotBlock {
    std::vector<SpeciesPot> potentials;
    // One row per element, in order, with the table's pseudopotential file.
    [[nodiscard]] static SpeciesPotBlock from_elements(const std::vector<ElementSymbol>& elements);
    // One row per species, in order, with its element's table file.
    [[nodiscard]] static SpeciesPotBlock from_species(const std::vector<SpeciesName>& species);
    bool operator==(const SpeciesPotBlock&) const = default;
};

struct LCAOBasis {
    ElementSymbol element = ElementSymbol::H;
    std::uint8_t num_states = 0;
    std::string label{};
    bool operator==(const LCAOBasis&) const = default;
};

struct SpeciesLCAOStatesBlock {
    std::vector<LCAOBasis> states;
    // One row per element, in order, with the table's LCAO state count.
    [[nodiscard]] static SpeciesLCAOStatesBlock from_elememts(const std::vector<ElementSymbol>& elements);
    // One row per species, in order, with its element's table count.
    [[nodiscard]] static SpeciesLCAOStatesBlock from_species(const std::vector<SpeciesName>& species);
    bool operator==(const SpeciesLCAOStatesBlock&) const = default;
};

// ---- Symmetry --------------------------------------------------------------

struct SymmetryOps {
    Mat3 rotation{};
    Vec3 translation{};
    bool operator==(const SymmetryOps&) const = default;
};

struct SymmetryOpsBlock {
    std::vector<SymmetryOps> operations;
    bool operator==(const SymmetryOpsBlock&) const = default;
};

// ---- Document --------------------------------------------------------------

using CellEntries = std::variant<KpointSettings, NCKpointSettings, FixAllCell, FixAllIons, FixCom,
                                 IonicConstraintsBlock, ExtEFieldBlock, ExtPressureBlock, SpeciesMassBlock,
                                 SpeciesPotBlock, SpeciesLCAOStatesBlock, SymmetryOpsBlock>;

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
    // number, each followed by its distinct labels in order of first
    // appearance.
    [[nodiscard]] std::vector<SpeciesName> get_species() const;
    // Sum, in ion order, of the spin written for every ion (`written_spin`).
    [[nodiscard]] double total_spin() const;

    bool operator==(const CellDocument&) const = default;
};

}  // namespace cell
