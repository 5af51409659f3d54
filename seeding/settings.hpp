#pragma once
// The study settings: an optional castep-prep.toml in the working folder that
// sets the tasks written, the k-point spacings, how the cutoff energy is
// chosen, any .param keyword and .cell setting (for every task or for one)
// and per-element or per-species spins, pseudopotentials, masses, LCAO states
// and Hubbard U values. Without the file every setting keeps its default,
// which is what a run without settings does.
//
// The file is read whole and checked before anything is used: every key must
// be one this module knows, with a value of its kind and range. Every mistake
// is collected, each with its line and column in the file, so that --check
// can report them all at once.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cell/model.hpp"
#include "param/enums.hpp"
#include "param/keyword_table.hpp"
#include "param/set_keyword.hpp"
#include "seeding/run_settings.hpp"
#include "seeding/tasks.hpp"
#include "support/error.hpp"

namespace seeding {

// The name of the settings file in the working folder.
inline constexpr std::string_view settings_file_name = "castep-prep.toml";

// The k-point spacing of every task, the path spacing of the DOS task on the
// SCF mesh, the mesh spacing of the DOS task on a finer mesh and the path
// spacing of the band-structure task, when the settings do not give them (1/Å).
inline constexpr double default_kpoint_spacing = 0.07;
inline constexpr double default_dos_path_spacing = 0.07;
inline constexpr double default_dos_spacing = 0.03;
inline constexpr double default_bands_path_spacing = 0.03;

// The cutoff level is CASTEP's BASIS_PRECISION: the hint of the
// pseudopotential files the cutoff starts from (one of the files' own three,
// or FINE scaled by 1.2 for PRECISE or 1.6 for EXTREME), and the precision
// the params ask for when no file gives a hint.
using CutoffLevel = param::BasisPrecision;

// The settings' word for a level: "coarse", ..., "extreme".
[[nodiscard]] std::string_view level_word(param::BasisPrecision level);

struct CutoffSettings {
    CutoffLevel level = CutoffLevel::Fine;
    // The fraction added to the hint before rounding, in millionths (0.10 is
    // 100000), so that the cutoff is computed in whole numbers.
    std::uint32_t margin_ppm = 100000;
    std::uint64_t round_to = 10;  // eV; the cutoff is rounded up to a multiple of this
    std::uint64_t minimum = 0;    // eV; the cutoff is never below this
    std::uint64_t energy = 0;     // eV; above 0, the cutoff of every structure (no hints read)
    bool common = false;          // one cutoff for the whole study: the largest of all structures
    bool operator==(const CutoffSettings&) const = default;
};

// What [elements.X] sets for an element ("Fe") or a labelled species ("Fe:1").
struct SpeciesSettings {
    std::optional<double> spin{};
    std::optional<std::string> potential{};  // a file, a library name or an on-the-fly string
    std::optional<double> mass{};            // atomic mass units
    std::optional<std::uint32_t> lcao_states{};
    // The HUBBARD_U row's text after the species, orbitals in s, p, d, f
    // order ("d: 6 f: 2.5"), eV.
    std::optional<std::string> hubbard_u{};
    bool operator==(const SpeciesSettings&) const = default;
};

// One keyword of a [param] table and where the file gives it.
struct ParamEntry {
    param::KeywordSetting keyword{};  // the name as written and the value
    std::size_t line = 0;
    std::size_t column = 0;
    bool operator==(const ParamEntry&) const = default;
};

// The keywords of one [param] table in file order. Each is a .param keyword
// of the keyword table (param/settings_keywords.hpp says which may be set)
// with a value it takes, and no setting appears twice, under one name or two
// (an alias, or two keywords that replace each other).
using ParamSettings = std::vector<ParamEntry>;

// One keyword of a [cell] table and where the file gives it: a keyword
// line (cell::KeywordLine) or a block (cell::TextBlock), as written.
struct CellEntry {
    const param::KeywordRow* row = nullptr;  // the keyword's row, as named
    cell::CellEntries entry{cell::KeywordLine{}};
    bool written = true;  // false for a keyword that is present or absent set false: nothing is written
    std::size_t line = 0;
    std::size_t column = 0;
    bool operator==(const CellEntry&) const = default;
};

// A name of a [cell] table's `keep` list and where the file gives it.
struct KeptName {
    const param::KeywordRow* row = nullptr;
    std::size_t line = 0;
    std::size_t column = 0;
    bool operator==(const KeptName&) const = default;
};

// What one [cell] table sets (settings_cell.cpp reads it): .cell keywords
// that are not the structure itself, in file order, and the sections of the
// structure files to carry over unchanged.
struct CellSettings {
    std::vector<CellEntry> entries;
    std::vector<KeptName> keep;
    bool operator==(const CellSettings&) const = default;
};

struct Settings {
    TaskSettings tasks{};                        // [tasks]
    std::optional<double> kpoint_spacing{};      // [kpoints] spacing, 1/Å
    std::optional<double> dos_path_spacing{};    // [kpoints] dos_path_spacing, 1/Å
    std::optional<double> dos_spacing{};         // [kpoints] dos_spacing, 1/Å
    std::optional<double> bands_path_spacing{};  // [kpoints] bands_path_spacing, 1/Å
    std::optional<double> symprec{};             // [kpoints] symprec, Å (cell::DEFAULT_SYMPREC when not set)
    CutoffSettings cutoff{};
    ParamSettings param_both{};  // [param]
    // [param.NAME] of each task (seeding/tasks.hpp) by NAME, for the tables
    // the file has.
    std::map<std::string, ParamSettings, std::less<>> param_tasks{};
    CellSettings cell_both{};  // [cell]
    // [cell.NAME] of each task by NAME, for the tables the file has.
    std::map<std::string, CellSettings, std::less<>> cell_tasks{};
    // By the table's name as written: "Fe", "Fe:1".
    std::map<std::string, SpeciesSettings> species{};
    // [run]: how the study runs on a SLURM cluster; nothing without the table,
    // and then no job scripts are written.
    std::optional<RunSettings> run{};
    bool present = false;  // whether the file was there
    std::string sha256{};  // of the file's bytes; empty without a file
    // What is taken but worth a word, in file order: an obsolete keyword.
    std::vector<support::Error> warnings{};
    bool operator==(const Settings&) const = default;
};

// The SPIN the settings give the param of the task named `task` ([param], or
// the task's own table), and where: "[param] spin" at line 3, column 1.
struct SettingsSpin {
    double value = 0.0;
    std::size_t line = 0;
    std::size_t column = 0;
    std::string shown;
};
[[nodiscard]] std::optional<SettingsSpin> settings_spin(const Settings& settings, std::string_view task);

// Whether the settings set SPIN_POLARISED (by any name) false for the task
// named `task`.
[[nodiscard]] bool settings_unpolarised(const Settings& settings, std::string_view task);

// The settings of the folder: the defaults when it holds no settings file.
// Every mistake is an error with file castep-prep.toml, its line and column,
// naming the key and what was expected, in file order; so is every warning.
[[nodiscard]] std::expected<Settings, std::vector<support::Error>> read_settings(
    const std::filesystem::path& folder);

// The settings a text holds, checked as the file is (no file name is set).
[[nodiscard]] std::expected<Settings, std::vector<support::Error>> parse_settings(std::string_view text);

// The warning lines of the settings, "warning: castep-prep.toml:3:1: ...",
// each ended by a line feed; empty when there are none.
[[nodiscard]] std::string settings_warnings(const Settings& settings);

// The text `castep-prep --init` writes: every key, commented out, with its
// default and what it does.
[[nodiscard]] std::string settings_template();

// Writes settings_template() as castep-prep.toml in the folder. The file
// appears whole or not at all, and anything already at that name (a file, a
// folder, a link, even one to nothing) is left alone and refused.
[[nodiscard]] std::expected<void, support::Error> write_settings_template(const std::filesystem::path& folder);

}  // namespace seeding
