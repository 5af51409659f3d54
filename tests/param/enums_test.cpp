/*
 * Pins every param enumeration to the exact text it writes, through one helper that checks each
 * member's text, that members sit in declaration order starting at zero, and that the table lists
 * all of them. Because the helper compares the row count with enum_count and each row's position
 * with the member's underlying value, adding, removing or reordering members fails here even when
 * every text is right. The tables keep the texts exactly, with their mixed case, hyphens,
 * underscores and "**" powers, so they also pin what the writer emits. Two further tests show that
 * a value outside the members has empty text and that a keyword line joins the keyword and the
 * member's text.
 */
#include "param/enums.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <utility>

#include "param/model.hpp"

namespace {

using namespace param;

// Every member of E in declaration order, with its text; the list must be complete.
template <class E>
void expect_texts(std::initializer_list<std::pair<E, std::string_view>> rows) {
    // A table shorter than the enumeration fails here, so each new member needs a row.
    EXPECT_EQ(rows.size(), enum_count<E>);
    std::size_t index = 0;
    for (const auto& [member, text] : rows) {
        // The row's position must equal the member's underlying value, so rows must follow
        // declaration order starting at zero.
        EXPECT_EQ(static_cast<std::size_t>(std::to_underlying(member)), index) << text;
        // The row index in the failure message identifies the row whose text differs.
        EXPECT_EQ(to_string(member), text) << index;
        ++index;
    }
}

TEST(ParamEnums, EnergyUnitSpellsElectronVoltsWithCapitalV) {
    using enum EnergyUnit;
    // EnergyUnit writes electron volts as "eV" and "meV"; FrequencyUnit below has the same members
    // but writes "ev" and "mev", the only texts where the two differ.
    expect_texts<EnergyUnit>({{Hartree, "ha"}, {MilliHartree, "mha"}, {ElectronVolt, "eV"},
                              {MilliElectronVolt, "meV"}, {Rydberg, "ry"}, {MilliRydberg, "mry"},
                              {KiloJoulePerMole, "kj/mol"}, {KiloCaloriePerMole, "kcal/mol"}, {Joule, "j"},
                              {Erg, "erg"}, {Hertz, "hz"}, {MegaHertz, "mhz"}, {GigaHertz, "ghz"},
                              {TeraHertz, "thz"}, {Wavenumber, "cm-1"}, {Kelvin, "k"}});
}

TEST(ParamEnums, FrequencyUnitSpellsElectronVoltsInLowerCase) {
    using enum FrequencyUnit;
    expect_texts<FrequencyUnit>({{Hartree, "ha"}, {MilliHartree, "mha"}, {ElectronVolt, "ev"},
                                 {MilliElectronVolt, "mev"}, {Rydberg, "ry"}, {MilliRydberg, "mry"},
                                 {KiloJoulePerMole, "kj/mol"}, {KiloCaloriePerMole, "kcal/mol"}, {Joule, "j"},
                                 {Erg, "erg"}, {Hertz, "hz"}, {MegaHertz, "mhz"}, {GigaHertz, "ghz"},
                                 {TeraHertz, "thz"}, {Wavenumber, "cm-1"}, {Kelvin, "k"}});
}

TEST(ParamEnums, OtherUnits) {
    {
        using enum LengthUnit;
        expect_texts<LengthUnit>(
            {{Bohr, "bohr"}, {Meter, "m"}, {Centimeter, "cm"}, {Nanometer, "nm"}, {Ang, "ang"}});
    }
    {
        using enum ForceUnit;
        // "hartree/bohr" is the text that follows the force tolerance in the geometry-optimisation
        // output.
        expect_texts<ForceUnit>({{HartreePerBohr, "hartree/bohr"}, {EvPerAng, "ev/ang"}, {Newton, "n"}});
    }
    {
        using enum ForceConstantUnit;
        // Powers of units are written with "**", as in "bohr**2".
        expect_texts<ForceConstantUnit>({{HartreePerBohr2, "hartree/bohr**2"},
                                         {EvPerAng2, "ev/ang**2"},
                                         {NewtonPerMeter, "n/m"},
                                         {DynePerCentimeter, "dyne/cm"}});
    }
    {
        using enum InvLengthUnit;
        expect_texts<InvLengthUnit>(
            {{Bohr, "1/"}, {Meter, "1/m"}, {Centimeter, "1/cm"}, {Nanometer, "1/nm"}, {Ang, "1/ang"}});
    }
    {
        using enum MassUnit;
        expect_texts<MassUnit>({{ElectronMass, "me"}, {AtomicMassUnit, "amu"}, {Kilogram, "kg"}, {Gram, "g"}});
    }
    {
        using enum PressureUnit;
        expect_texts<PressureUnit>({{HartreePerBohr3, "hartree/bohr**3"},
                                    {EvPerAng3, "ev/ang**3"},
                                    {Pa, "pa"},
                                    {Mpa, "mpa"},
                                    {Gpa, "gpa"},
                                    {Atm, "atm"},
                                    {Bar, "bar"},
                                    {Mbar, "mbar"}});
    }
    {
        using enum TimeUnit;
        expect_texts<TimeUnit>({{AtomicTime, "aut"},
                                {Second, "s"},
                                {Millisecond, "ms"},
                                {Microsecond, "mus"},
                                {Nanosecond, "ns"},
                                {Picosecond, "ps"},
                                {Femtosecond, "fs"}});
    }
    {
        using enum VelocityUnit;
        expect_texts<VelocityUnit>({{AtomicVelocity, "auv"},
                                    {AngPerPs, "ang/ps"},
                                    {AngPerFs, "ang/fs"},
                                    {BohrPerPs, "bohr/ps"},
                                    {BohrPerFs, "bohr/fs"},
                                    {MeterPerSecond, "m/s"}});
    }
    {
        using enum VolumeUnit;
        expect_texts<VolumeUnit>({{Bohr3, "bohr**3"},
                                  {Meter3, "m**3"},
                                  {Centimeter3, "cm**3"},
                                  {Nanometer3, "nm**3"},
                                  {Ang3, "ang**3"}});
    }
    {
        using enum ChargeUnit;
        expect_texts<ChargeUnit>({{ElementaryCharge, "e"}, {Coulomb, "c"}});
    }
}

TEST(ParamEnums, GeneralAndPseudopotentialValues) {
    {
        using enum CastepTask;
        // Task names are written in the same CamelCase as the members.
        expect_texts<CastepTask>(
            {{BandStructure, "BandStructure"}, {GeometryOptimization, "GeometryOptimization"}, {SinglePoint, "SinglePoint"}});
    }
    {
        using enum OptStrategy;
        expect_texts<OptStrategy>({{Speed, "Speed"}, {Default, "Default"}, {Memory, "Memory"}});
    }
    {
        using enum DataDistribution;
        expect_texts<DataDistribution>(
            {{Kpoint, "Kpoint"}, {Gvector, "Gvector"}, {Mixed, "Mixed"}, {Default, "Default"}});
    }
    {
        using enum IprintLevel;
        // Print levels are written as the digits 0 to 3, which equal their positions.
        expect_texts<IprintLevel>({{Silent, "0"}, {Minimum, "1"}, {Traces, "2"}, {Debug, "3"}});
    }
    {
        using enum WriteCheckpointValue;
        expect_texts<WriteCheckpointValue>(
            {{None, "NONE"}, {Minimal, "MINIMAL"}, {Both, "bOTH"}, {All, "ALL"}, {Full, "fULL"}});
    }
    {
        using enum WriteCheckpointKind;
        // Each of these texts ends in "=".
        expect_texts<WriteCheckpointKind>({{Success, "SUCCESS="}, {Failure, "FAILURE="}, {Backup, "BACKUP="}});
    }
    {
        using enum PSPotBetaPhiType;
        expect_texts<PSPotBetaPhiType>({{Reciprocal, "RECIPROCAL"}, {Real, "REAL"}});
    }
    {
        using enum PSPotNonlocalType;
        // The two pseudopotential enumerations have the same members and texts but stay separate
        // types.
        expect_texts<PSPotNonlocalType>({{Reciprocal, "RECIPROCAL"}, {Real, "REAL"}});
    }
    {
        using enum RelativisticTreatment;
        expect_texts<RelativisticTreatment>(
            {{Schroedinger, "sCHROEDINGER"}, {Zora, "ZORA"}, {KoellingHarmon, "KOELLING-HARMON"}, {Dirac, "DIRAC"}});
    }
}

TEST(ParamEnums, BasisAndMinimisationValues) {
    {
        using enum BasisPrecision;
        expect_texts<BasisPrecision>(
            {{Coarse, "Coarse"}, {Medium, "Medium"}, {Fine, "Fine"}, {Precise, "Precise"}, {Extreme, "Extreme"}});
    }
    {
        using enum FiniteBasisCorr;
        // Corrections are written as digits, so Manual appears as "FINITE_BASIS_CORR : 1" in a
        // built basis set.
        expect_texts<FiniteBasisCorr>({{NoCorrection, "0"}, {Manual, "1"}, {Automatic, "2"}});
    }
    {
        using enum ElectronicMinimizer;
        expect_texts<ElectronicMinimizer>({{SD, "SD"}, {CG, "CG"}});
    }
    {
        using enum MetalsMethod;
        expect_texts<MetalsMethod>({{DM, "DM"}, {EDFT, "EDFT"}});
    }
    {
        using enum SmearingScheme;
        expect_texts<SmearingScheme>({{Gaussian, "Gaussian"},
                                      {GaussianSplines, "GaussianSplines"},
                                      {FermiDirac, "FermiDirac"},
                                      {HermitePolynomials, "HermitePolynomials"},
                                      {ColdSmearing, "ColdSmearing"}});
    }
    {
        using enum MixingScheme;
        expect_texts<MixingScheme>({{Kerker, "Kerker"}, {Linear, "Linear"}, {Broyden, "Broyden"}, {Pulay, "Pulay"}});
    }
    {
        using enum PopnWrite;
        expect_texts<PopnWrite>({{None, "None"},
                                 {Minimal, "Minimal"},
                                 {Summary, "Summary"},
                                 {Enhanced, "Enhanced"},
                                 {Verbose, "Verbose"}});
    }
    {
        using enum GeomMethod;
        expect_texts<GeomMethod>(
            {{BFGS, "BFGS"}, {LBFGS, "LBFGS"}, {Delocalized, "Delocalized"}, {DampedMD, "DampedMD"}, {TPSD, "TPSD"}});
    }
    {
        using enum GeomPreconditioner;
        expect_texts<GeomPreconditioner>({{ID, "ID"}, {EXP, "EXP"}, {FF, "FF"}});
    }
}

TEST(ParamEnums, ExchangeCorrelationValues) {
    {
        using enum XcFunctional;
        // This list joins HF_LDA and sX_LDA with underscores and writes sX in mixed case.
        expect_texts<XcFunctional>({{LDA, "LDA"},
                                    {PW91, "PW91"},
                                    {PBE, "PBE"},
                                    {RPBE, "RPBE"},
                                    {WC, "WC"},
                                    {PBESOL, "PBESOL"},
                                    {BLYP, "BLYP"},
                                    {HF, "HF"},
                                    {HF_LDA, "HF_LDA"},
                                    {sX, "sX"},
                                    {sX_LDA, "sX_LDA"},
                                    {PBE0, "PBE0"},
                                    {B3LYP, "B3LYP"},
                                    {HSE03, "HSE03"},
                                    {HSE06, "HSE06"},
                                    {RSCAN, "RSCAN"}});
    }
    {
        using enum BsXcFunctional;
        // The band-structure list has no BLYP, uses SHF in place of sX, and joins its LDA variants
        // with hyphens, so its texts cannot be taken from the list above.
        expect_texts<BsXcFunctional>({{LDA, "LDA"},
                                      {PW91, "PW91"},
                                      {PBE, "PBE"},
                                      {RPBE, "RPBE"},
                                      {WC, "WC"},
                                      {PBESOL, "PBESOL"},
                                      {HF, "HF"},
                                      {HF_LDA, "HF-LDA"},
                                      {SHF, "SHF"},
                                      {SHF_LDA, "SHF-LDA"},
                                      {PBE0, "PBE0"},
                                      {B3LYP, "B3LYP"},
                                      {HSE03, "HSE03"},
                                      {HSE06, "HSE06"},
                                      {RSCAN, "RSCAN"}});
    }
    {
        using enum SpinPolarised;
        // Spin polarisation is an enumeration whose texts are the words "True" and "False", not a
        // bool.
        expect_texts<SpinPolarised>({{True, "True"}, {False, "False"}});
    }
    {
        using enum NlxcKScrnAveragingScheme;
        // Member names differ from their texts here, so each text must be checked rather than
        // derived from the name.
        expect_texts<NlxcKScrnAveragingScheme>({{AveDens, "AVE_DEN"}, {SwaDens, "SWA_DEN"}, {SwaEsx, "SWA_ESX"}});
    }
    {
        using enum NlxcScreeningFunction;
        expect_texts<NlxcScreeningFunction>({{ThomasFermi, "THOMAS-FERMI"}, {ErrorFunction, "ERRORFUNCTION"}});
    }
    {
        using enum SwitchOnOff;
        expect_texts<SwitchOnOff>({{On, "On"}, {Off, "Off"}});
    }
    {
        using enum XcFunctionalName;
        // Functional names in the definition block mix hyphens and underscores, such as "LDA-X"
        // beside "PBE_X"; Pbe0 is the "PBE0" seen in the xc_definition block.
        expect_texts<XcFunctionalName>({{Lda, "LDA"},       {LdaX, "LDA-X"},     {LdaC, "LDA-C"},
                                        {Pw91, "PW91"},     {Pbe, "PBE"},        {PbeX, "PBE_X"},
                                        {PbeC, "PBE_C"},    {Rpbe, "RPBE"},      {Wc, "WC"},
                                        {Pbesol, "PBESOL"}, {PbesolX, "PBESOL_X"}, {PbesolC, "PBESOL_C"},
                                        {B88X, "B88_X"},    {LypC, "LYP_C"},     {Hf, "HF"},
                                        {HfLda, "HF_LDA"},  {Sx, "SX"},          {SxLda, "SX-LDA"},
                                        {Pbe0, "PBE0"},     {B3lyp, "B3LYP"},    {Hse03, "HSE03"},
                                        {Hse06, "HSE06"}});
    }
}

TEST(ParamEnums, AValueOutsideTheMembersHasNoText) {
    // MetalsMethod has two members, so 7 lies outside them and to_string returns an empty string
    // instead of failing.
    EXPECT_EQ(to_string(static_cast<MetalsMethod>(7)), "");
}

// An enumeration keyword is written with its keyword and the member's text.
TEST(ParamEnums, EnumerationKeywordLines) {
    // A keyword line is the keyword, " : " and the member's text, so SHF_LDA appears with its
    // hyphen.
    EXPECT_EQ((Keyword<"BS_XC_FUNCTIONAL", BsXcFunctional>(BsXcFunctional::SHF_LDA).output()),
              "BS_XC_FUNCTIONAL : SHF-LDA");
    EXPECT_EQ((Keyword<"PSPOT_BETA_PHI_TYPE", PSPotBetaPhiType>(PSPotBetaPhiType::Reciprocal).output()),
              "PSPOT_BETA_PHI_TYPE : RECIPROCAL");
    EXPECT_EQ((Keyword<"SPIN_POLARISED", SpinPolarised>(SpinPolarised::False).output()), "SPIN_POLARISED : False");
    // IprintLevel's text is a digit, so Traces writes "IPRINT : 2".
    EXPECT_EQ((Keyword<"IPRINT", IprintLevel>(IprintLevel::Traces).output()), "IPRINT : 2");
}

}  // namespace
