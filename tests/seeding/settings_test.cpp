// castep-prep.toml: every key read into the settings, every kind of mistake
// at its line and column, and the file's own troubles.
#include "support/sha256.hpp"
#include "seeding/settings.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.hpp"
#include "param/settings_keywords.hpp"

namespace {

using seeding::Settings;
using test_support::TempDir;

// Gathers the text of each error in order, for failure output and for comparing a whole list of
// errors at once.
std::vector<std::string> messages(const std::vector<support::Error>& errors) {
    std::vector<std::string> out;
    for (const auto& error : errors) out.push_back(error.message());
    return out;
}

// The settings of a folder holding `text` as castep-prep.toml.
std::expected<Settings, std::vector<support::Error>> read_text(std::string_view text) {
    // The folder exists only during this call, so everything the settings hold must have been read
    // before the folder is removed on return.
    TempDir dir;
    dir.write("castep-prep.toml", text);
    return seeding::read_settings(dir.path());
}

TEST(Settings, EveryKeyIsReadIntoTheSettings) {
    constexpr std::string_view text = R"(# a study of iron
[kpoints]
spacing = 0.05
dos_path_spacing = 3e-2
dos_spacing = 0.02
bands_path_spacing = 0.025
symprec = 1e-3

[cutoff]
level = "PRECISE"
margin = 0.125
round_to = 5.0
minimum = 300
energy = 0
common = true

[param]
xc_functional = "PBESOL"
spin_polarised = true
CUT_OFF_ENERGY = 600

[param.geometry]
geom_max_iter = 300
geom_force_tol = "0.02 ev/ang"

[param.dos]
bs_nbands = 40

[elements.Fe]
spin = 0
potential = "Fe_C19.usp"
mass = 55.845
lcao_states = 4

[elements."Fe:1"]
spin = -2.5
hubbard_u = { f = 1, d = 6.0 }

[tasks]
dos = "FINE"
bands = true

[param.bands]
spectral_nbands = 60

[run]
launch = "mpirun -n 4 castep.mpi"
nodes = 2
ntasks_per_node = 64
time = "1-00:00:00"
partition = "short"
account = "e89"
max_running = 8
checkpoint_margin = "30min"
sbatch = ["--qos=short", "--mem=0"]
max_array_size = 501

[cell]
fix_all_cell = false
keep = ["hubbard_alpha"]
[cell.dos]
snap_to_symmetry = false
[cell.bands]
symmetry_tol = "0.01 ang"
)";
    const auto settings = read_text(text);
    ASSERT_TRUE(settings) << messages(settings.error()).front();
    Settings expected;
    expected.present = true;
    // The hash is taken over the exact bytes of the file, comments included.
    expected.sha256 = support::sha256_hex(text);
    expected.run = seeding::RunSettings{.launch = "mpirun -n 4 castep.mpi",
                                        .nodes = 2,
                                        .ntasks_per_node = 64,
                                        .time = "1-00:00:00",
                                        .partition = "short",
                                        .account = "e89",
                                        .max_running = 8,
                                        .checkpoint_margin = "30min",
                                        .sbatch = {"--qos=short", "--mem=0"},
                                        .max_array_size = 501};
    // Enumerated strings match regardless of case: "FINE" gives DosMesh::Fine here and "PRECISE"
    // gives CutoffLevel::Precise below, while the error messages list the choices in lower case.
    expected.tasks = {.dos = seeding::DosMesh::Fine, .bands = true};
    expected.kpoint_spacing = 0.05;
    // 3e-2 in the file is read as the number 0.03.
    expected.dos_path_spacing = 0.03;
    expected.dos_spacing = 0.02;
    expected.bands_path_spacing = 0.025;
    expected.symprec = 1e-3;
    // The margin is stored in millionths: 0.125 × 1000000 = 125000.
    expected.cutoff = {.level = seeding::CutoffLevel::Precise,
                       .margin_ppm = 125000,
                       .round_to = 5,
                       .minimum = 300,
                       .energy = 0,
                       .common = true};
    // In file order, each with the place of its key.
    expected.param_both = {{{"xc_functional", std::string("PBESOL")}, 18, 1},
                           {{"spin_polarised", true}, 19, 1},
                           {{"CUT_OFF_ENERGY", std::int64_t{600}}, 20, 1}};
    // As in [param], each key keeps the spelling written in the file (CUT_OFF_ENERGY stays upper
    // case), whole numbers are held as std::int64_t and strings as std::string.
    expected.param_tasks["geometry"] = {{{"geom_max_iter", std::int64_t{300}}, 23, 1},
                                        {{"geom_force_tol", std::string("0.02 ev/ang")}, 24, 1}};
    expected.param_tasks["dos"] = {{{"bs_nbands", std::int64_t{40}}, 27, 1}};
    expected.param_tasks["bands"] = {{{"spectral_nbands", std::int64_t{60}}, 44, 1}};
    expected.species["Fe"] = {.spin = 0.0, .potential = "Fe_C19.usp", .mass = 55.845, .lcao_states = 4};
    // The inline table { f = 1, d = 6.0 } becomes the text "d: 6 f: 1": d is placed before f
    // although f is written first, and 6.0 is written as 6.
    expected.species["Fe:1"] = {.spin = -2.5, .hubbard_u = "d: 6 f: 1"};
    const auto row = [](std::string_view name) { return param::find_keyword(name); };
    // .cell keywords are stored under their upper-case names with their table row; fix_all_cell =
    // false is kept as a written line FIX_ALL_CELL false.
    expected.cell_both.entries = {{row("FIX_ALL_CELL"), cell::KeywordLine{"FIX_ALL_CELL", "false"}, true, 59, 1}};
    // Column 9 is the opening quote of "hubbard_alpha" inside keep = [...], so each keep entry is
    // placed at its array element.
    expected.cell_both.keep = {{row("HUBBARD_ALPHA"), 60, 9}};
    // By contrast, snap_to_symmetry = false is marked not written and has an empty value, so false
    // here means leaving the keyword out of the cell.
    expected.cell_tasks["dos"].entries = {
        {row("SNAP_TO_SYMMETRY"), cell::KeywordLine{"SNAP_TO_SYMMETRY", ""}, false, 62, 1}};
    expected.cell_tasks["bands"].entries = {
        {row("SYMMETRY_TOL"), cell::KeywordLine{"SYMMETRY_TOL", "0.01 ang"}, true, 64, 1}};
    // BS_NBANDS is taken, with a warning.
    expected.warnings = {{"castep-prep.toml", 27, 1,
                          "[param.dos] bs_nbands: obsolete (no longer in CASTEP's documentation); use SPECTRAL_NBANDS "
                          "instead",
                          0}};
    EXPECT_EQ(*settings, expected);
}

// Inline tables and dotted keys must be read the same as table headers; the dos comment is a
// literal string holding non-ASCII text.
TEST(Settings, TablesMayBeWrittenInline) {
    const auto settings = read_text(
        "cutoff = { energy = 500, common = true }\n"
        "param = { geometry = { geom_max_iter = 9 }, dos = { comment = '\xc3\xa9t\xc3\xa9' } }\n"
        "elements.'Fe:1'.potential = 'F\xc3\xa9.usp'\n");
    ASSERT_TRUE(settings) << messages(settings.error()).front();
    EXPECT_EQ(settings->species.at("Fe:1").potential, "F\xc3\xa9.usp");
    ASSERT_EQ(settings->param_tasks.at("dos").size(), 1u);
    // energy is held unsigned, hence 500u.
    EXPECT_EQ(settings->cutoff.energy, 500u);
    EXPECT_TRUE(settings->cutoff.common);
    ASSERT_EQ(settings->param_tasks.at("geometry").size(), 1u);
    EXPECT_EQ(settings->param_tasks.at("geometry")[0].keyword,
              (param::KeywordSetting{"geom_max_iter", std::int64_t{9}}));
}

TEST(Settings, TextThatIsNotAsciiIsReadInStringsAndComments) {
    const auto settings = read_text("# Fe\xcc\x81 d\xc3\xa9j\xc3\xa0 vu, 1/\xc3\x85\n"
                                    "[elements.\"Fe:1\"]  # \xe2\x80\x83\n"
                                    "potential = '/d\xc3\xa9p\xc3\xb4t/Fe.usp'\n"
                                    "[param]\ncomment = \"\"\"\n\xc3\x85 \"\"\"\"\n");
    ASSERT_TRUE(settings) << messages(settings.error()).front();
    EXPECT_EQ(settings->species.at("Fe:1").potential, "/d\xc3\xa9p\xc3\xb4t/Fe.usp");
    ASSERT_EQ(settings->param_both.size(), 1u);
    // The multi-line string drops the line feed right after its opening quotes, and the first of
    // the four closing quotes is content, leaving one quote at the end of the value.
    EXPECT_EQ(settings->param_both[0].keyword.value, param::ParamValue(std::string("\xc3\x85 \"")));
}

TEST(Settings, NoFileOrAnEmptyOneGivesTheDefaults) {
    TempDir dir;
    const auto absent = seeding::read_settings(dir.path());
    ASSERT_TRUE(absent);
    // With no file the result equals a default Settings, present included.
    EXPECT_EQ(*absent, Settings{});
    EXPECT_FALSE(absent->present);

    // A file holding only a comment still counts as present and carries its hash, but changes no
    // default.
    const auto empty = read_text("# nothing set\n");
    ASSERT_TRUE(empty);
    Settings expected;
    expected.present = true;
    expected.sha256 = support::sha256_hex("# nothing set\n");
    EXPECT_EQ(*empty, expected);
    EXPECT_EQ(expected.cutoff.margin_ppm, 100000u);  // 0.10 in millionths
}

// Each kind of mistake: where it is reported and what the report quotes.
TEST(Settings, EachMistakeIsReportedAtItsLineAndColumn) {
    // Each case gives a file's text, the line:column its single error must carry, and a fragment
    // that the message must contain.
    const struct {
        const char* text;
        const char* place;
        const char* says;
    } cases[] = {
        // The TOML itself.
        {"[kpoints]\nspacing = \n", "2:11", "expected value"},
        {"[cutoff]\ncommon = true\ncommon = false\n", "3:10", "cannot redefine existing boolean 'common'"},
        {"[kpoints]\nspacing = 0,05\n", "2:12", "saw ','"},
        {"[#", "1:2", "expected bare key starting character or string delimiter, saw '#'"},
        {"[\x01kpoints]\n", "1:2", "saw '\\u0001'"},
        {"# caf\xc3\xa9\x7f\n", "1:7", "control characters other than TAB (U+0009) are explicitly prohibited"},
        {"[kpoints]\r\nspacing = 0.05\r\r\n", "2:16", "expected '\\n' after '\\r', saw '\\r'"},
        // Refused before toml++ reads them: it cannot take them safely.
        {"# \xc3\xa9\n\xc3\xa9l\xc3\xa9ment = 1\n", "2:1", "\"\xc3\xa9\" outside quotes, where TOML allows only ASCII"},
        {"[cutoff]\nenergy = 3\"\xc3\xa9\"\n", "2:12", "outside quotes"},  // one bare value to toml++
        {"[kpoints]\nspacing = 0.'\xc3\xa9'\n", "2:14", "outside quotes"},
        // A backslash at the end of a line escapes its line feed as toml++
        // reads it, which then refuses the escape before the next line.
        {"x = \"a\\\n\xc3\xa9 = 1\n", "1:8", "unknown escape sequence"},
        {"x = \"a\\\r\n\xc3\xa9 = 1\n", "2:1", "outside quotes"},
        {"[param]\ncomment = \"\"\"x\\\n  \xc3\xa9\"\"\"\n", "3:3",
         "\"\xc3\xa9\" right after a backslash in a multi-line string, which cannot be read"},
        // Tables.
        {"\n[kpoint]\nspacing = 0.05\n", "2:2", "unknown table [kpoint] (the tables are"},
        {"[kpoint]\n", "1:2", "did you mean [kpoints]?"},
        {"spacing = 0.05\n[kpoints]\n", "1:1", "spacing: a key outside every table; did you mean spacing below "
                                                "[kpoints]?"},
        {"spacng = 0.05\n", "1:1", "did you mean spacing below [kpoints]?"},
        {"kpoint_spacing = 0.05\n", "1:1", "kpoint_spacing: a key outside every table"},
        {"round = 5\n", "1:1", "did you mean round_to below [cutoff]?"},
        {"xc_functional = \"PBE\"\n", "1:1", "xc_functional: a key outside every table; .param keywords belong"},
        {"kpoints = 5\n", "1:11", "kpoints: expected a table ([kpoints]), found 5"},
        {"[param.geomtery]\ngeom_max_iter = 3\n", "1:8", "unknown table [param.geomtery] (the tables are "
                                                       "[param.geometry], [param.dos] and [param.bands]); did "
                                                       "you mean [param.geometry]?"},
        {"[param.band]\n", "1:8", "did you mean [param.bands]?"},
        {"[task]\n", "1:2", "did you mean [tasks]?"},
        {"bands = true\n", "1:1", "did you mean bands below [tasks]?"},
        {"[param]\ngeometry = 5\n", "2:12", "param.geometry: expected a table ([param.geometry]), found 5"},
        // [kpoints]
        {"[kpoints]\nspacings = 0.05\n", "2:1",
         "[kpoints] spacings: unknown key (the keys are spacing, dos_path_spacing, dos_spacing, "
         "bands_path_spacing, symprec); did you mean spacing?"},
        {"[kpoints]\nbands_path_spacing = 0\n", "2:22", "[kpoints] bands_path_spacing: expected a number above 0 "
                                                       "(1/Å), found 0"},
        {"[kpoints]\ndos_spacing = -1\n", "2:15", "found -1"},
        {"[kpoints]\nsymprec = 0.0\n", "2:11", "[kpoints] symprec: expected a number above 0 (Å), found 0"},
        {"[kpoints]\nsymprec = inf\n", "2:11", "found inf"},
        // [tasks]
        {"[tasks]\nband = true\n", "2:1", "[tasks] band: unknown key (the keys are dos, bands); did you mean bands?"},
        {"[tasks]\nbands = \"yes\"\n", "2:9", "[tasks] bands: expected true or false, found \"yes\""},
        {"[tasks]\ndos = \"finer\"\n", "2:7", "[tasks] dos: expected one of scf-mesh, fine, found \"finer\"; "
                                             "did you mean \"fine\"?"},
        {"[tasks]\ndos = true\n", "2:7", "[tasks] dos: expected one of scf-mesh, fine, found true"},
        {"tasks = 1\n", "1:9", "tasks: expected a table ([tasks]), found 1"},
        {"[kpoints]\ndos_path = 0.05\n", "2:1", "did you mean dos_path_spacing?"},
        {"[kpoints]\nspacing = -0.05\n", "2:11", "[kpoints] spacing: expected a number above 0 (1/Å), found -0.05"},
        {"[kpoints]\ndos_path_spacing = 0\n", "2:20", "found 0"},
        {"[kpoints]\nspacing = \"0.05\"\n", "2:11", "found \"0.05\""},
        {"[kpoints]\nspacing = nan\n", "2:11", "found NaN"},
        {"[kpoints]\nspacing = 1979-05-27\n", "2:11", "found a date"},
        // [cutoff]
        {"[cutoff]\nlevle = \"fine\"\n", "2:1", "did you mean level?"},
        {"[cutoff]\nlevel = \"fin\"\n", "2:9",
         "[cutoff] level: expected one of coarse, medium, fine, precise, extreme, found \"fin\"; did you mean "
         "\"fine\"?"},
        {"[cutoff]\nlevel = 3\n", "2:9", "expected one of coarse, medium, fine, precise, extreme, found 3"},
        {"[cutoff]\nlevel = { a = 1 }\n", "2:9", "found a table"},
        {"[cutoff]\nmargin = -0.1\n", "2:10", "[cutoff] margin: expected a fraction from 0 to 1"},
        {"[cutoff]\nmargin = 10\n", "2:10", "found 10"},
        {"[cutoff]\nmargin = 0.1234567\n", "2:10", "at most six decimals (0.1 adds 10 %), found 0.1234567"},
        {"[cutoff]\nround_to = 0\n", "2:12", "[cutoff] round_to: expected a whole number of eV from 1 to 1000000"},
        {"[cutoff]\nround_to = 10.5\n", "2:12", "found 10.5"},
        {"[cutoff]\nminimum = -1\n", "2:11", "from 0 to 1000000, found -1"},
        {"[cutoff]\nenergy = 2000000\n", "2:10", "found 2000000"},
        {"[cutoff]\ncommon = \"yes\"\n", "2:10", "[cutoff] common: expected true or false, found \"yes\""},
        // [param] tables.
        {"[param]\nxc_functional = \"PBEsoll\"\n", "2:17", "[param] xc_functional: expected one of LDA,"},
        {"[param]\nxc_functional = \"PBEsoll\"\n", "2:17", "found \"PBEsoll\"; did you mean \"PBESOL\"?"},
        {"[param]\nxc_functionall = \"PBE\"\n", "2:1",
         "[param] xc_functionall: not a .param keyword; did you mean xc_functional?"},
        {"[param]\nkpoint_mp_spacing = 0.05\n", "2:1", "the k-point spacings are set in [kpoints]"},
        {"[param]\nspecies_pot = \"x\"\n", "2:1", "are set in [elements.SYMBOL]"},
        {"[param.geometry]\ngeom_max_iter = -1\n", "2:17",
         "[param.geometry] geom_max_iter: expected a value of 0 or more (GEOM_MAX_ITER is never negative), found -1"},
        {"[param.geometry]\ngeom_max_iter = 1e10\n", "2:17",
         "[param.geometry] geom_max_iter: expected a whole number from 0 to 4294967295, found 10000000000"},
        {"[param.dos]\nbs_nbands = [1, 2]\n", "2:13", "[param.dos] bs_nbands: expected a whole number, found an array"},
        {"[param]\nsedc_scheme = { ts = 1 }\n", "2:15", "[param] sedc_scheme: expected one of NONE, OBS, G06"},
        {"[param.dos]\nx = { y = 1 }\n", "2:1", "[param.dos] x: not a .param keyword"},
        {"[param]\nxc_functional = \"PBE\"\nXC_FUNCTIONAL = \"LDA\"\n", "3:1",
         "[param] XC_FUNCTIONAL: XC_FUNCTIONAL is set twice in this table (also on line 2)"},
        {"[param]\nnbands = 40\nperc_extra_bands = 20\n", "3:1",
         "PERC_EXTRA_BANDS and NBANDS (line 2) replace each other; set one of them"},
        // One setting under two names, or one name in two spellings.
        {"[param]\nspin_polarised = true\n\"Spin.Polarized\" = false\n", "3:1",
         "[param] \"Spin.Polarized\": SPIN_POLARIZED and SPIN_POLARISED (line 2) set one setting; set one of them"},
        {"[param]\nmd_ion_t = 1\nmd_nose_t = 2\n", "3:1", "MD_NOSE_T and MD_ION_T (line 2) set one setting"},
        {"[param]\nsedc_scheme = \"TS\"\nSEDCSCHEME = \"D2\"\n", "3:1",
         "[param] SEDCSCHEME: SEDC_SCHEME is set twice in this table (also on line 2)"},
        {"[param]\nkpoint_mp_grid = 4\n", "2:1",
         "[param] kpoint_mp_grid: KPOINT_MP_GRID is a .cell keyword; [param] takes .param keywords only, [cell] "
         ".cell keywords; the "
         "k-point spacings are set in [kpoints]"},
        // [elements]
        {"[elements.Xx]\nspin = 1\n", "1:11",
         "[elements.Xx]: not an element symbol or a species label such as Fe or \"Fe:1\""},
        {"[elements.FE]\n", "1:11", "did you mean Fe?"},
        {"[elements.\"fe:1\"]\n", "1:11", "[elements.\"fe:1\"]: not an element symbol or a species label such as Fe "
                                          "or \"Fe:1\"; did you mean Fe:1?"},
        {"[elements.\"Fe:label_is_long\"]\n", "1:11",
         "[elements.\"Fe:label_is_long\"]: a species label is 1 to 8 letters, digits or _ after the element"},
        {"[elements.\"Fe:\"]\n", "1:11", "a species label is 1 to 8 letters"},
        {"[elements.26]\n", "1:11", "not an element symbol or a species label"},
        {"[elements]\nFe = 3\n", "2:6", "elements.Fe: expected a table ([elements.Fe]), found 3"},
        {"[elements.Fe]\nspinn = 1\n", "2:1",
         "[elements.Fe] spinn: unknown key (the keys are spin, potential, mass, lcao_states, hubbard_u); did you mean spin?"},
        {"[elements.Fe]\nspin = \"up\"\n", "2:8", "[elements.Fe] spin: expected a number, found \"up\""},
        {"[elements.Fe]\nmass = 0\n", "2:8", "expected a number above 0 (atomic mass units), found 0"},
        {"[elements.Fe]\nlcao_states = 0\n", "2:15", "expected a whole number from 1 to 255, found 0"},
        {"[elements.Fe]\npotential = \"Fe C19.usp\"\n", "2:13", "without white space, found \"Fe C19.usp\""},
        {"[elements.Fe]\npotential = \"\"\n", "2:13", "found \"\""},
        {"[elements.\"Fe:1\"]\npotential = \"Fe.usp # x\"\n", "2:13", "[elements.\"Fe:1\"] potential: expected"},
        // [run]
        {"[run]\nnode = 2\n", "2:1", "[run] node: unknown key (the keys are launch, nodes,"},
        {"[run]\nnodes = 0\n", "2:9", "[run] nodes: expected a whole number from 1 to 1000000, found 0"},
        {"[run]\nmax_running = 2.5\n", "2:15", "found 2.5"},
        {"[run]\nmax_array_size = 1\n", "2:18", "from 2 to 1000000, found 1"},
        {"[run]\nlaunch = 5\n", "2:10", "[run] launch: expected a string, found 5"},
        {"[run]\nlaunch = \"\"\n", "2:10", "[run] launch: the launch line is empty"},
        {"[run]\ntime = \"2 days\"\n", "2:8", "[run] time: \"2 days\" is no wall time"},
        {"[run]\ntime = \"1:00:00\"\ncheckpoint_margin = \"2h\"\n", "3:21", "[run] checkpoint_margin:"},
        {"[run]\ncheckpoint_margin = \"25h\"\n", "2:21", "[run] checkpoint_margin:"},
        // A problem of a key left at its default is placed at the table.
        {"[run]\ntime = \"20\"\n", "1:1", "[run] checkpoint_margin:"},
        {"[run]\npartition = \"a b\"\n", "2:13", "\"a b\" holds a blank"},
        {"[run]\nsbatch = \"--qos=x\"\n", "2:10", "[run] sbatch: expected an array of strings"},
        {"[run]\nsbatch = [\"qos=x\"]\n", "2:10", "\"qos=x\" is no sbatch option"},
        {"[runs]\n", "1:2", "did you mean [run]?"},
    };
    // Each text must give exactly one error, whose message begins with the file name and
    // line:column and contains the fragment somewhere.
    for (const auto& c : cases) {
        // Columns count characters, not bytes: in "# café" followed by DEL, the DEL is column 7
        // although the two-byte é comes before it.
        SCOPED_TRACE(c.text);
        // Non-ASCII outside quotes is placed at that character: in spacing = 0.'é' the é is column
        // 14, right after a quote that toml++ would not take as opening a string.
        const auto settings = read_text(c.text);
        ASSERT_FALSE(settings);
        // On failure the second message is printed, to show what else was reported.
        ASSERT_EQ(settings.error().size(), 1u) << messages(settings.error())[1];
        // A backslash before CRLF is reported at 2:1 as text outside quotes, while one before a
        // lone LF is refused by toml++ at 1:8, the column of that line feed.
        const std::string message = settings.error().front().message();
        // A table name is placed at its wrong part, right after the bracket or after "param." or
        // "elements.": [kpoint] at column 2, [param.geomtery] at 8, [elements.Xx] at 11; a bad
        // value is placed at its first character, and an unknown or misplaced key at column 1.
        EXPECT_TRUE(message.starts_with(std::string("castep-prep.toml:") + c.place + ": ")) << message;
        // XC_FUNCTIONAL and SEDCSCHEME clash with xc_functional and sedc_scheme as one name set
        // twice, while "Spin.Polarized" is read as SPIN_POLARIZED, a second name for
        // spin_polarised; in each case the later key is reported with the line of the earlier.
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// The two leading spaces put Phonon_Sum_Rule at column 3; obsolete keywords still count in
// param_both and in the dos table.
TEST(Settings, ObsoleteKeywordsAreTakenWithAWarning) {
    const auto settings = read_text("[param]\nmd_nose_t = 0.5\nsedc_apply = true\n[param.dos]\n  Phonon_Sum_Rule = true\n");
    ASSERT_TRUE(settings) << messages(settings.error()).front();
    EXPECT_EQ(settings->param_both.size(), 2u);
    EXPECT_EQ(settings->param_tasks.at("dos").size(), 1u);
    // Each warning is one line ending in '\n', in file order, prefixed with "warning: " and the
    // place.
    EXPECT_EQ(seeding::settings_warnings(*settings),
              "warning: castep-prep.toml:2:1: [param] md_nose_t: obsolete (no longer in CASTEP's documentation); "
              "use MD_ION_T instead\n"
              "warning: castep-prep.toml:5:3: [param.dos] Phonon_Sum_Rule: obsolete (withdrawn or deprecated in "
              "CASTEP's documentation); use PHONON_SUM_RULE_METHOD instead\n");
    // A default Settings has no warnings, so it gives no text.
    EXPECT_EQ(seeding::settings_warnings(Settings{}), "");
}

TEST(Settings, EveryMistakeIsReportedInFileOrder) {
    const auto settings = read_text(
        "[param]\nxc_functional = \"PBEsoll\"\ngeom_max_iter = -1\n"
        "[kpoints]\nspacing = 0\n"
        "[elements.Xx]\n"
        "[cutoff]\nlevel = \"none\"\nround_to = 0\n");
    ASSERT_FALSE(settings);
    std::vector<std::string> places;
    // All six mistakes are reported, ordered by place; geom_max_iter under [param] is judged by
    // its value at 3:17, and [elements.Xx] is reported at its label, 6:11.
    for (const auto& error : settings.error()) places.push_back(error.place());
    EXPECT_EQ(places, (std::vector<std::string>{"castep-prep.toml:2:17", "castep-prep.toml:3:17",
                                                "castep-prep.toml:5:11", "castep-prep.toml:6:11",
                                                "castep-prep.toml:8:9", "castep-prep.toml:9:12"}));
}

TEST(Settings, TheFileItselfCanBeAMistake) {
    const struct {
        const char* what;
        // A plain function pointer, which each capture-less lambda below converts to.
        void (*make)(const TempDir&);
        const char* message;
    } cases[] = {
        {"a folder", [](const TempDir& dir) { std::filesystem::create_directory(dir / "castep-prep.toml"); },
         "castep-prep.toml: cannot read: Is a directory"},
        {"a link to nothing",
         [](const TempDir& dir) { std::filesystem::create_symlink(dir / "gone.toml", dir / "castep-prep.toml"); },
         "castep-prep.toml: a symbolic link to nothing"},
        {"a FIFO, which is never waited on",
         [](const TempDir& dir) { ASSERT_EQ(::mkfifo((dir / "castep-prep.toml").c_str(), 0600), 0); },
         "castep-prep.toml: not a regular file"},
        {"not UTF-8", [](const TempDir& dir) { dir.write("castep-prep.toml", "# caf\xe9\n"); },
         "castep-prep.toml: stream did not contain valid UTF-8"},
        {"too large",
         [](const TempDir& dir) { dir.write("castep-prep.toml", std::string(2 * 1024 * 1024, '#') + "\n"); },
         "castep-prep.toml: larger than 1 MiB, which no settings file is"},
    };
    // Each trouble must give exactly one message, matching the expected one in full.
    for (const auto& c : cases) {
        TempDir dir;
        c.make(dir);
        const auto settings = seeding::read_settings(dir.path());
        ASSERT_FALSE(settings) << c.what;
        EXPECT_EQ(messages(settings.error()), std::vector<std::string>{c.message}) << c.what;
    }

    // A link to a settings file elsewhere is read.
    TempDir dir;
    // Unlike the dangling link above, a link to an existing file is followed and its contents are
    // read.
    dir.write("shared.toml", "[cutoff]\ncommon = true\n");
    std::filesystem::create_symlink(dir / "shared.toml", dir / "castep-prep.toml");
    const auto linked = seeding::read_settings(dir.path());
    ASSERT_TRUE(linked);
    EXPECT_TRUE(linked->cutoff.common);
}

}  // namespace
