/*
 * Maps each enumeration member to its text through a compile-time table. `to_string` casts the
 * member to its underlying integer and uses that number as an index into the `texts` array of the
 * matching `EnumText` specialisation. The `TextEnum` concept admits only enumerations that have
 * such a specialisation, so calling `to_string` with any other type is a compile error rather than
 * a run-time failure. Unit enumerations shared with the cell document do not list their texts
 * here; they inherit them from `support::UnitTexts`. Nothing ties a row's length or order to its
 * enumeration, so the two must be kept in step by hand.
 */
#pragma once
// Every enumeration of the .param model with the exact text CASTEP reads for
// each member. An enumeration is declared once as an `enum class` and once as
// its row of texts in `EnumText`, in declaration order; `to_string` looks the
// text up. The texts are case-sensitive and some are deliberately odd
// ("bOTH", "fULL", "sCHROEDINGER", "eV" beside "ev").

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "support/units.hpp"

namespace param {

// The member texts of an enumeration, indexed by the member's numeric value.
template <class E>
struct EnumText;

// Requires an enumeration type with an accessible static `texts` member. The member's type is not
// checked here, but `to_string` relies on it working with `std::size` and with indexing.
template <class E>
concept TextEnum = std::is_enum_v<E> && requires { EnumText<E>::texts; };

template <TextEnum E>
[[nodiscard]] constexpr std::string_view to_string(E member) {
    // std::to_underlying gives the uint8_t value, which is then widened to size_t. For example,
    // EnergyUnit::ElectronVolt is 2, so its text is texts[2], "eV".
    const auto index = static_cast<std::size_t>(std::to_underlying(member));
    // A value outside the row yields an empty view instead of reading past the array. For example,
    // static_cast<TimeUnit>(7) against the seven TimeUnit texts gives an empty view.
    return index < std::size(EnumText<E>::texts) ? EnumText<E>::texts[index] : std::string_view{};
}

// ---- Units -----------------------------------------------------------------

enum class EnergyUnit : std::uint8_t {
    // The order here must match the EnumText row below, entry for entry. Inserting a member in the
    // middle shifts the text of every member after it.
    Hartree, MilliHartree, ElectronVolt, MilliElectronVolt, Rydberg, MilliRydberg,
    KiloJoulePerMole, KiloCaloriePerMole, Joule, Erg, Hertz, MegaHertz, GigaHertz, TeraHertz,
    Wavenumber, Kelvin,
};
// There are sixteen texts for the sixteen members. The electron-volt entries keep their capital V
// here ("eV", "meV").
template <> struct EnumText<EnergyUnit> {
    static constexpr std::string_view texts[] = {
        "ha", "mha", "eV", "meV", "ry", "mry", "kj/mol", "kcal/mol",
        "j", "erg", "hz", "mhz", "ghz", "thz", "cm-1", "k"};
};

// The same members as EnergyUnit, but the electron-volt members are spelt in lower case.
enum class FrequencyUnit : std::uint8_t {
    Hartree, MilliHartree, ElectronVolt, MilliElectronVolt, Rydberg, MilliRydberg,
    KiloJoulePerMole, KiloCaloriePerMole, Joule, Erg, Hertz, MegaHertz, GigaHertz, TeraHertz,
    Wavenumber, Kelvin,
};
// Only entries 2 and 3 differ from EnergyUnit's row ("ev" and "mev" instead of "eV" and "meV").
// Keeping two separate types lets each keyword write its own spelling.
template <> struct EnumText<FrequencyUnit> {
    static constexpr std::string_view texts[] = {
        "ha", "mha", "ev", "mev", "ry", "mry", "kj/mol", "kcal/mol",
        "j", "erg", "hz", "mhz", "ghz", "thz", "cm-1", "k"};
};

// The units the cell document shares, with their written texts.
using support::ChargeUnit;
using support::ForceUnit;
using support::InvLengthUnit;
using support::LengthUnit;
using support::MassUnit;
using support::PressureUnit;
// These specialisations add nothing of their own. Each must inherit a `texts` member from
// support::UnitTexts, or the unit fails TextEnum and to_string cannot write it.
template <> struct EnumText<LengthUnit> : support::UnitTexts<LengthUnit> {};
template <> struct EnumText<InvLengthUnit> : support::UnitTexts<InvLengthUnit> {};
template <> struct EnumText<MassUnit> : support::UnitTexts<MassUnit> {};
template <> struct EnumText<ForceUnit> : support::UnitTexts<ForceUnit> {};
template <> struct EnumText<ChargeUnit> : support::UnitTexts<ChargeUnit> {};
template <> struct EnumText<PressureUnit> : support::UnitTexts<PressureUnit> {};

// Four members map to four texts. The powers are written with "**", in lower case like the other
// unit texts.
enum class ForceConstantUnit : std::uint8_t { HartreePerBohr2, EvPerAng2, NewtonPerMeter, DynePerCentimeter };
template <> struct EnumText<ForceConstantUnit> {
    static constexpr std::string_view texts[] = {"hartree/bohr**2", "ev/ang**2", "n/m", "dyne/cm"};
};

enum class TimeUnit : std::uint8_t {
    AtomicTime, Second, Millisecond, Microsecond, Nanosecond, Picosecond, Femtosecond,
};
template <> struct EnumText<TimeUnit> {
    // The microsecond is written "mus", and atomic time "aut".
    static constexpr std::string_view texts[] = {"aut", "s", "ms", "mus", "ns", "ps", "fs"};
};

enum class VelocityUnit : std::uint8_t {
    AtomicVelocity, AngPerPs, AngPerFs, BohrPerPs, BohrPerFs, MeterPerSecond,
};
template <> struct EnumText<VelocityUnit> {
    static constexpr std::string_view texts[] = {"auv", "ang/ps", "ang/fs", "bohr/ps", "bohr/fs", "m/s"};
};

// Bohr3 is member 0, so a default-initialised VolumeUnit writes "bohr**3".
enum class VolumeUnit : std::uint8_t { Bohr3, Meter3, Centimeter3, Nanometer3, Ang3 };
template <> struct EnumText<VolumeUnit> {
    static constexpr std::string_view texts[] = {"bohr**3", "m**3", "cm**3", "nm**3", "ang**3"};
};

// ---- Keyword values --------------------------------------------------------

enum class CastepTask : std::uint8_t { BandStructure, GeometryOptimization, SinglePoint, Spectral };
template <> struct EnumText<CastepTask> {
    static constexpr std::string_view texts[] = {"BandStructure", "GeometryOptimization", "SinglePoint", "Spectral"};
};

// What a TASK : Spectral calculation computes.
enum class SpectralTask : std::uint8_t { BandStructure, Dos };
// The Dos member is written in capitals, "DOS", while BandStructure keeps its CamelCase text.
template <> struct EnumText<SpectralTask> {
    static constexpr std::string_view texts[] = {"BandStructure", "DOS"};
};

enum class OptStrategy : std::uint8_t { Speed, Default, Memory };
template <> struct EnumText<OptStrategy> {
    static constexpr std::string_view texts[] = {"Speed", "Default", "Memory"};
};

enum class DataDistribution : std::uint8_t { Kpoint, Gvector, Mixed, Default };
template <> struct EnumText<DataDistribution> {
    static constexpr std::string_view texts[] = {"Kpoint", "Gvector", "Mixed", "Default"};
};

enum class IprintLevel : std::uint8_t { Silent, Minimum, Traces, Debug };
template <> struct EnumText<IprintLevel> {
    // The texts are the digits 0 to 3, each equal to its member's numeric value, so the level is
    // written as a number rather than a word.
    static constexpr std::string_view texts[] = {"0", "1", "2", "3"};
};

enum class WriteCheckpointValue : std::uint8_t { None, Minimal, Both, All, Full };
template <> struct EnumText<WriteCheckpointValue> {
    static constexpr std::string_view texts[] = {"NONE", "MINIMAL", "bOTH", "ALL", "fULL"};
};

// When a WRITE_CHECKPOINT option applies; the text is the option's prefix.
enum class WriteCheckpointKind : std::uint8_t { Success, Failure, Backup };
template <> struct EnumText<WriteCheckpointKind> {
    // Each text ends in "=" so that a WriteCheckpointValue text can follow directly, as in
    // "SUCCESS=" + "NONE". keyword_check.cpp holds the same three texts in checkpoint_qualifiers,
    // so the two must change together.
    static constexpr std::string_view texts[] = {"SUCCESS=", "FAILURE=", "BACKUP="};
};

enum class PSPotBetaPhiType : std::uint8_t { Reciprocal, Real };
// PSPotNonlocalType has the same two texts. Keeping the types separate stops a value meant for one
// keyword from being passed to the other.
template <> struct EnumText<PSPotBetaPhiType> {
    static constexpr std::string_view texts[] = {"RECIPROCAL", "REAL"};
};

enum class PSPotNonlocalType : std::uint8_t { Reciprocal, Real };
template <> struct EnumText<PSPotNonlocalType> {
    static constexpr std::string_view texts[] = {"RECIPROCAL", "REAL"};
};

enum class RelativisticTreatment : std::uint8_t { Schroedinger, Zora, KoellingHarmon, Dirac };
template <> struct EnumText<RelativisticTreatment> {
    // Only Schroedinger has a lower-case first letter; KoellingHarmon is written with a hyphen.
    static constexpr std::string_view texts[] = {"sCHROEDINGER", "ZORA", "KOELLING-HARMON", "DIRAC"};
};

enum class BasisPrecision : std::uint8_t { Coarse, Medium, Fine, Precise, Extreme };
template <> struct EnumText<BasisPrecision> {
    static constexpr std::string_view texts[] = {"COARSE", "MEDIUM", "FINE", "PRECISE", "EXTREME"};
};

enum class FiniteBasisCorr : std::uint8_t { NoCorrection, Manual, Automatic };
template <> struct EnumText<FiniteBasisCorr> {
    // Like IprintLevel, the texts are digits equal to each member's numeric value: NoCorrection is
    // "0" and Automatic is "2".
    static constexpr std::string_view texts[] = {"0", "1", "2"};
};

enum class ElectronicMinimizer : std::uint8_t { SD, CG };
template <> struct EnumText<ElectronicMinimizer> {
    static constexpr std::string_view texts[] = {"SD", "CG"};
};

enum class MetalsMethod : std::uint8_t { DM, EDFT };
template <> struct EnumText<MetalsMethod> {
    static constexpr std::string_view texts[] = {"DM", "EDFT"};
};

enum class SmearingScheme : std::uint8_t { Gaussian, GaussianSplines, FermiDirac, HermitePolynomials, ColdSmearing };
template <> struct EnumText<SmearingScheme> {
    static constexpr std::string_view texts[] = {
        "Gaussian", "GaussianSplines", "FermiDirac", "HermitePolynomials", "ColdSmearing"};
};

enum class MixingScheme : std::uint8_t { Kerker, Linear, Broyden, Pulay };
template <> struct EnumText<MixingScheme> {
    static constexpr std::string_view texts[] = {"Kerker", "Linear", "Broyden", "Pulay"};
};

enum class PopnWrite : std::uint8_t { None, Minimal, Summary, Enhanced, Verbose };
template <> struct EnumText<PopnWrite> {
    static constexpr std::string_view texts[] = {"None", "Minimal", "Summary", "Enhanced", "Verbose"};
};

enum class GeomMethod : std::uint8_t { BFGS, LBFGS, Delocalized, DampedMD, TPSD };
template <> struct EnumText<GeomMethod> {
    static constexpr std::string_view texts[] = {"BFGS", "LBFGS", "Delocalized", "DampedMD", "TPSD"};
};

enum class GeomPreconditioner : std::uint8_t { ID, EXP, FF };
template <> struct EnumText<GeomPreconditioner> {
    static constexpr std::string_view texts[] = {"ID", "EXP", "FF"};
};

enum class XcFunctional : std::uint8_t {
    // There are sixteen members and sixteen texts. The mixed case of sX and sX_LDA is kept
    // identically in the member names and in their texts.
    LDA, PW91, PBE, RPBE, WC, PBESOL, BLYP, HF, HF_LDA, sX, sX_LDA, PBE0, B3LYP, HSE03, HSE06, RSCAN,
};
template <> struct EnumText<XcFunctional> {
    static constexpr std::string_view texts[] = {
        "LDA", "PW91", "PBE", "RPBE", "WC", "PBESOL", "BLYP", "HF",
        "HF_LDA", "sX", "sX_LDA", "PBE0", "B3LYP", "HSE03", "HSE06", "RSCAN"};
};

enum class BsXcFunctional : std::uint8_t {
    // This row cannot share XcFunctional's texts. It has no BLYP and no sX; its screened members
    // are SHF and SHF-LDA; and it writes "HF-LDA" with a hyphen where XcFunctional writes
    // "HF_LDA".
    LDA, PW91, PBE, RPBE, WC, PBESOL, HF, HF_LDA, SHF, SHF_LDA, PBE0, B3LYP, HSE03, HSE06, RSCAN,
};
template <> struct EnumText<BsXcFunctional> {
    static constexpr std::string_view texts[] = {
        "LDA", "PW91", "PBE", "RPBE", "WC", "PBESOL", "HF", "HF-LDA",
        "SHF", "SHF-LDA", "PBE0", "B3LYP", "HSE03", "HSE06", "RSCAN"};
};

// An enumeration, not a flag: written "True" / "False" with a capital.
enum class SpinPolarised : std::uint8_t { True, False };
// True has numeric value 0 and False has 1, so a bool cast to this type gives the opposite member.
// Map a bool to a member explicitly.
template <> struct EnumText<SpinPolarised> {
    static constexpr std::string_view texts[] = {"True", "False"};
};

enum class NlxcKScrnAveragingScheme : std::uint8_t { AveDens, SwaDens, SwaEsx };
template <> struct EnumText<NlxcKScrnAveragingScheme> {
    // The member names do not match the texts letter for letter; AveDens, for example, is written
    // "AVE_DEN". Copy each text from the row, not from the name.
    static constexpr std::string_view texts[] = {"AVE_DEN", "SWA_DEN", "SWA_ESX"};
};

enum class NlxcScreeningFunction : std::uint8_t { ThomasFermi, ErrorFunction };
template <> struct EnumText<NlxcScreeningFunction> {
    // ThomasFermi is written with a hyphen, "THOMAS-FERMI", and ErrorFunction as one word.
    static constexpr std::string_view texts[] = {"THOMAS-FERMI", "ERRORFUNCTION"};
};

enum class SwitchOnOff : std::uint8_t { On, Off };
template <> struct EnumText<SwitchOnOff> {
    // The texts are "On" and "Off", not the "true"/"false" that a Flag writes.
    static constexpr std::string_view texts[] = {"On", "Off"};
};

enum class XcFunctionalName : std::uint8_t {
    // There are twenty-two members. The separators vary between hyphen and underscore ("LDA-X" but
    // "PBE_X", "SX-LDA" but "HF_LDA"), so no text can be derived from its member name.
    Lda, LdaX, LdaC, Pw91, Pbe, PbeX, PbeC, Rpbe, Wc, Pbesol, PbesolX, PbesolC,
    B88X, LypC, Hf, HfLda, Sx, SxLda, Pbe0, B3lyp, Hse03, Hse06,
};
template <> struct EnumText<XcFunctionalName> {
    static constexpr std::string_view texts[] = {
        "LDA", "LDA-X", "LDA-C", "PW91", "PBE", "PBE_X", "PBE_C", "RPBE", "WC", "PBESOL", "PBESOL_X",
        "PBESOL_C", "B88_X", "LYP_C", "HF", "HF_LDA", "SX", "SX-LDA", "PBE0", "B3LYP", "HSE03", "HSE06"};
};

}  // namespace param
