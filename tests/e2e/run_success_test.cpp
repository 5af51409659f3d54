// The real binary on a prepared folder: the exact files it writes, the links
// it makes, the order it works in, and a second run over its own output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "common/cell_fixture.hpp"
#include "common/nacl_fixture.hpp"
#include "common/param_fixture.hpp"
#include "common/run_tool.hpp"

namespace {

using test_support::read_file;
using test_support::listing;
using test_support::run_tool;
using test_support::TempDir;

// A valid NaCl input with a comment line, a KPOINT_MP_GRID that the tool does not carry over and
// so warns about, and a SPECIES_POT block that names the default pseudopotential files.
const std::string NACL_INPUT =
    "! rock salt\n"
    "%BLOCK LATTICE_CART\n5.64 0 0\n0 5.64 0\n0 0 5.64\n%ENDBLOCK LATTICE_CART\n"
    "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n"
    "KPOINT_MP_GRID : 4 4 4\n"
    "%BLOCK SPECIES_POT\nNa Na_00PBE.usp\nCl Cl_00PBE.usp\n%ENDBLOCK SPECIES_POT\n";

// FINE hints 340 and 400 give max(380, 440) = 440.
constexpr auto add_potentials = test_support::add_nacl_potentials;

// The NaCl input as the cells write it.
const std::string NACL_STRUCTURE =
    "%BLOCK LATTICE_CART\n"
    "    5.639999999999999680     0.000000000000000000     0.000000000000000000\n"
    "    0.000000000000000000     5.639999999999999680     0.000000000000000000\n"
    "    0.000000000000000000     0.000000000000000000     5.639999999999999680\n"
    "%ENDBLOCK LATTICE_CART\n\n"
    "%BLOCK POSITIONS_FRAC\n"
    " Na  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
    " Cl  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
    "%ENDBLOCK POSITIONS_FRAC\n\n";
// Bodies of the three species blocks that every NaCl task cell is expected to hold, with one row
// per species in each.
const std::string NACL_MASSES = "      Na    22.9899997711\n      Cl    35.4529991150\n";
const std::string NACL_POTS = "      Na  Na_00PBE.usp\n      Cl  Cl_00PBE.usp\n";
const std::string NACL_LCAO = "      Na        4\n      Cl        2\n";
// The geometry and DOS cells differ only in task_cell's last argument: false for NaCl.cell and
// true for NaCl_DOS.cell.
const std::string GEOM_CELL = test_support::task_cell(NACL_STRUCTURE, NACL_MASSES, NACL_POTS, NACL_LCAO, false);
const std::string DOS_CELL = test_support::task_cell(NACL_STRUCTURE, NACL_MASSES, NACL_POTS, NACL_LCAO, true);

// Expected param texts read from fixture files named for the 440 cutoff and spin 0.
const std::string GEOM_PARAM = test_support::param_fixture("geometry_440_spin_0.param");
const std::string DOS_PARAM = test_support::param_fixture("dos_440_spin_0.param");

TEST(RunSuccess, WritesTheFourFilesAndTheLinks) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL_INPUT);
    const auto result = run_tool(dir.path());
    // Status 0 with the success line, together with the one warning, shows that a dropped keyword
    // does not fail the run.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Successfully created seed files for castep\n");
    EXPECT_EQ(result.err, "warning: NaCl.cell: not carried over: KPOINT_MP_GRID\n");

    const auto seed = dir / "NaCl";
    // Besides the four seed files and the two links, the folder holds .castep-prep, which sorts
    // first in byte order.
    EXPECT_EQ(listing(seed), (std::vector<std::string>{".castep-prep", "Cl_00PBE.usp", "NaCl.cell", "NaCl.param", "NaCl_DOS.cell",
                                                       "NaCl_DOS.param", "Na_00PBE.usp"}));
    EXPECT_EQ(read_file(seed / "NaCl.cell"), GEOM_CELL);
    EXPECT_EQ(read_file(seed / "NaCl_DOS.cell"), DOS_CELL);
    EXPECT_EQ(read_file(seed / "NaCl.param"), GEOM_PARAM);
    EXPECT_EQ(read_file(seed / "NaCl_DOS.param"), DOS_PARAM);
    // Each pseudopotential is a symbolic link to ../name, relative to the seed folder, so it
    // points back to the file in the working folder rather than to a copy.
    for (const char* pot : {"Na_00PBE.usp", "Cl_00PBE.usp"}) {
        ASSERT_TRUE(std::filesystem::is_symlink(seed / pot)) << pot;
        EXPECT_EQ(std::filesystem::read_symlink(seed / pot), std::filesystem::path("..") / pot);
    }
}

TEST(RunSuccess, AnEditedSeedFileIsKeptUntilOverwriteEditsIsAsked) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL_INPUT);
    ASSERT_EQ(run_tool(dir.path()).status, 0);

    // A hand edit, and a seed file removed.
    const auto seed = dir / "NaCl";
    std::string edited = GEOM_PARAM;
    // 20 is the length of 'GEOM_MAX_ITER : 6000', so the key and its value are replaced together.
    edited.replace(edited.find("GEOM_MAX_ITER : 6000"), 20, "GEOM_MAX_ITER : 50");
    dir.write("NaCl/NaCl.param", edited);
    std::filesystem::remove(seed / "NaCl_DOS.cell");
    struct stat before {};
    // lstat reads the link itself, so comparing its inode after the overwrite shows the link was
    // kept rather than made again.
    ASSERT_EQ(::lstat((seed / "Na_00PBE.usp").c_str(), &before), 0);
    const auto kept = test_support::snapshot(dir.path());

    // The 1-based line of the edited key: the newlines before it, plus one.
    const std::size_t line = static_cast<std::size_t>(std::count(GEOM_PARAM.begin(),
        GEOM_PARAM.begin() + static_cast<std::ptrdiff_t>(GEOM_PARAM.find("GEOM_MAX_ITER")), '\n')) + 1;
    const std::string place = "NaCl/NaCl.param:" + std::to_string(line);
    // A plain run and --check both refuse, naming the file and line and quoting the edited line,
    // and leave the whole folder as it was.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--check"}}) {
        const auto refused = test_support::run_tool_args(dir.path(), args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(test_support::is_report(refused.err, place, "\"GEOM_MAX_ITER : 50\"")) << refused.err;
        EXPECT_EQ(test_support::snapshot(dir.path()), kept);
    }

    const auto result = test_support::run_tool_args(dir.path(), {"--overwrite-edits"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Successfully created seed files for castep\n");
    // Only the edited param file gets a warning; the removed DOS cell is written again without
    // one.
    EXPECT_EQ(result.err, "warning: NaCl.cell: not carried over: KPOINT_MP_GRID\n"
                          "warning: NaCl/NaCl.param: changed since castep-prep wrote it; overwritten, as "
                          "--overwrite-edits asks\n");
    EXPECT_EQ(read_file(seed / "NaCl.param"), GEOM_PARAM);
    EXPECT_EQ(read_file(seed / "NaCl_DOS.cell"), DOS_CELL);
    struct stat after {};
    ASSERT_EQ(::lstat((seed / "Na_00PBE.usp").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A run that would change nothing writes nothing: every entry keeps its
    // inode and its time of change.
    const auto entries = [&seed] {
        std::vector<std::pair<std::string, std::pair<ino_t, std::int64_t>>> out;
        for (const auto& entry : std::filesystem::directory_iterator(seed)) {
            struct stat st {};
            ::lstat(entry.path().c_str(), &st);
            out.push_back({entry.path().filename().string(),
                           {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec}});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto settled = entries();
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    // Equal entries show that the third run, which finds every file already as it would write it,
    // replaces and touches none of them.
    EXPECT_EQ(entries(), settled);
}

TEST(RunSuccess, WarnsOfWhatIsNotCarriedOver) {
    TempDir dir;
    add_potentials(dir);
    // The file starts with a UTF-8 byte-order mark and adds lowercase keys, both '=' and ':'
    // separators, a keyword without a value and a second HUBBARD_U block.
    dir.write("b.cell", "\xEF\xBB\xBF" + NACL_INPUT +
                            "%block hubbard_u\n  Na d: 2.0\n%endblock hubbard_u\n"
                            "symmetry_generate\n"
                            "FIX_ALL_CELL = false\n"
                            "kpoints_mp_offset : 0.25 0.25 0.25\n"
                            "%BLOCK HUBBARD_U\n%ENDBLOCK HUBBARD_U\n");
    dir.write("a.cell", NACL_INPUT + "Cell_Constraints_Placeholder : 1\n");
    dir.write("c.cell", NACL_INPUT);
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Successfully created seed files for castep\n");
    // Warnings come in byte order a, b, c, although b.cell was written first. Keys are uppercased
    // and listed in order of first appearance, with KPOINT_MP_GRID first as it is in NACL_INPUT,
    // and the repeated HUBBARD_U is named once.
    EXPECT_EQ(result.err,
              "warning: a.cell: not carried over: KPOINT_MP_GRID, CELL_CONSTRAINTS_PLACEHOLDER\n"
              "warning: b.cell: not carried over: KPOINT_MP_GRID, HUBBARD_U, SYMMETRY_GENERATE, FIX_ALL_CELL, "
              "KPOINTS_MP_OFFSET\n"
              "warning: c.cell: not carried over: KPOINT_MP_GRID\n");
    // The byte-order mark is no part of the structure.
    EXPECT_EQ(read_file(dir / "b" / "b.cell"), GEOM_CELL);
}

TEST(RunSuccess, SeedsGoInByteOrder) {
    // A regular file in the place of a's and of b's seed folder makes the
    // report name a, the first of them; nothing is written before.
    TempDir dir;
    add_potentials(dir);
    // In byte order B.cell comes first, since 'B' sorts before 'a'. Yet its folder B is never
    // made, so every seed folder is checked before any is written.
    for (const char* name : {"b.cell", "a.cell", "B.cell"}) dir.write(name, NACL_INPUT);
    dir.write("b", "in the way");
    dir.write("a", "in the way");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The place is the bare folder name a, and the regular file standing there is reported as not
    // a folder.
    EXPECT_TRUE(test_support::is_report(result.err, "a", "not a folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "B"));
}

TEST(RunSuccess, LanthanideSwitchesBothParamFilesToEnsembleDft) {
    TempDir dir;
    // Ce is the only lanthanide here; FINE hints of 440 and 470 are expected to give the cutoff
    // 520 below.
    dir.write("CeO2.cell",
              "%BLOCK LATTICE_ABC\n5.411 5.411 5.411\n90 90 90\n%ENDBLOCK LATTICE_ABC\n"
              "%BLOCK POSITIONS_FRAC\nCe 0 0 0\nO 0.25 0.25 0.25\nO 0.75 0.75 0.75\n%ENDBLOCK POSITIONS_FRAC\n");
    dir.write("Ce_00PBE.usp", " 440 FINE\n");
    dir.write("O_00PBE.usp", " 470 FINE\n");
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    for (const char* name : {"CeO2.param", "CeO2_DOS.param"}) {
        const std::string text = read_file(dir / "CeO2" / name);
        // The leading newline in each searched text makes the match start at the beginning of a
        // line.
        EXPECT_NE(text.find("\nCUT_OFF_ENERGY :  520.000000000000000\n"), std::string::npos) << name;
        EXPECT_NE(text.find("\nSPIN : 1\n"), std::string::npos) << name;
        // Both the geometry and the DOS param get the same EDFT lines and SPIN 1, rather than the
        // spin 0 of the NaCl params.
        EXPECT_NE(text.find("\nMETALS_METHOD : EDFT\nNUM_DUMP_CYCLES : 0\nNUM_OCC_CYCLES : 6\n"), std::string::npos)
            << name;
    }
}

}  // namespace

namespace {

// The text of a task cell from its lattice and positions blocks and its three
// species blocks' bodies; the entries between are those of every task cell.
// A param text of the NaCl run (cutoff 440) with another SPIN value.
std::string with_spin(std::string text, const std::string& spin) {
    // The expected param of a seed: the NaCl text with its SPIN line replaced, through with_line,
    // by one that carries the seed's sum. The 400 hints written below give the same 440 cutoff, so
    // every other line matches.
    return test_support::with_line(std::move(text), "SPIN", "SPIN : " + spin);
}

// One seed of the test: its input cell text, then the expected structure blocks, the bodies of its
// species blocks and its param SPIN value.
struct SpinSeed {
    std::string name;
    std::string input;
    std::string structure;  // the written lattice and positions blocks
    std::string masses, pots, lcao;
    std::string spin;  // the param SPIN text
};

// The user's spins are kept (the sum goes to the param files, integral sums
// as integers, others as their shortest text), and labelled species keep
// their labels in the positions and get rows of their own in the species
// blocks, after their element's row.
TEST(RunSuccess, SpinsAndLabelsAreKept) {
    // The written lattice block of the cube with rows 3 0 0, 0 3 0 and 0 0 3, shared by FeO and
    // Mixed.
    const std::string cube3 =
        "%BLOCK LATTICE_CART\n"
        "    3.000000000000000000     0.000000000000000000     0.000000000000000000\n"
        "    0.000000000000000000     3.000000000000000000     0.000000000000000000\n"
        "    0.000000000000000000     0.000000000000000000     3.000000000000000000\n"
        "%ENDBLOCK LATTICE_CART\n\n";
    // Traced sums: NiO has Ni spins 2 and -2, giving 0. FeO gives no spins, yet each of its three
    // Fe rows is written with 4, giving 12. Mixed keeps Fe:up's 0.5, writes 4 for the bare Fe,
    // drops O:x's -0 and reads the O given by atomic number 8 with -1.25d0 as -1.25: 0.5 + 4 -
    // 1.25 = 3.25. Fractions such as 1/4 are written as 0.25, and O's -0.25 stays negative. The O
    // rows come before the metal's in every species block.
    const std::vector<SpinSeed> seeds = {
        {"NiO",
         "%block lattice_cart\n4.17 2.085 2.085\n2.085 4.17 2.085\n2.085 2.085 4.17\n%endblock lattice_cart\n"
         "%block positions_frac\nNi 0 0 0 SPIN=  2.0\nNi 0.5 0.5 0.5 SPIN= -2.0\nO 0.25 0.25 0.25\n"
         "O 0.75 0.75 0.75\n%endblock positions_frac\n",
         "%BLOCK LATTICE_CART\n"
         "    4.169999999999999929     2.084999999999999964     2.084999999999999964\n"
         "    2.084999999999999964     4.169999999999999929     2.084999999999999964\n"
         "    2.084999999999999964     2.084999999999999964     4.169999999999999929\n"
         "%ENDBLOCK LATTICE_CART\n\n"
         "%BLOCK POSITIONS_FRAC\n"
         " Ni  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  2.0000000000\n"
         " Ni  0.5000000000000000  0.5000000000000000  0.5000000000000000 SPIN= -2.0000000000\n"
         "  O  0.2500000000000000  0.2500000000000000  0.2500000000000000\n"
         "  O  0.7500000000000000  0.7500000000000000  0.7500000000000000\n"
         "%ENDBLOCK POSITIONS_FRAC\n\n",
         "       O    15.9989995956\n      Ni    58.7099990845\n",
         "       O  O_00PBE.usp\n      Ni  Ni_00PBE.uspcc\n",
         "       O        2\n      Ni        3\n",
         "0"},
        {"FeO",
         "%BLOCK LATTICE_CART\n3 0 0\n0 3 0\n0 0 3\n%ENDBLOCK LATTICE_CART\n"
         "%BLOCK POSITIONS_FRAC\nFe:1 0 0 0\nFe:2 0.5 0.5 0.5\nO -0.25 0.25 0.25\nO:a2 0.75 0.75 0.75\n"
         "Fe:1 0.5 0 0\n%ENDBLOCK POSITIONS_FRAC\n",
         cube3 +
             "%BLOCK POSITIONS_FRAC\n"
             "Fe:1 0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
             "Fe:2 0.5000000000000000  0.5000000000000000  0.5000000000000000 SPIN=  4.0000000000\n"
             "  O -0.2500000000000000  0.2500000000000000  0.2500000000000000\n"
             "O:a2 0.7500000000000000  0.7500000000000000  0.7500000000000000\n"
             "Fe:1 0.5000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
             "%ENDBLOCK POSITIONS_FRAC\n\n",
         // Fe stands only with labels, so it has no bare row.
         "       O    15.9989995956\nO:a2        15.9989995956\n"
         "Fe:1        55.8470001221\nFe:2        55.8470001221\n",
         "       O  O_00PBE.usp\nO:a2      O_00PBE.usp\nFe:1      Fe_00PBE.uspcc\n"
         "Fe:2      Fe_00PBE.uspcc\n",
         "       O        2\nO:a2            2\nFe:1            3\nFe:2            3\n",
         "12"},
        {"Mixed",
         "%BLOCK LATTICE_CART\n3 0 0\n0 3 0\n0 0 3\n%ENDBLOCK LATTICE_CART\n"
         "%BLOCK POSITIONS_FRAC\nFe:up 0 0 0 SPIN=0.5\nFe 0.5 0.5 0.5\nO:x 1/4 1/4 1/4 SPIN=-0\n"
         "8 3/4 3/4 3/4 spin = -1.25d0\n%ENDBLOCK POSITIONS_FRAC\nkpoint_mp_grid = 2 2 2\n",
         cube3 +
             "%BLOCK POSITIONS_FRAC\n"
             "Fe:up 0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  0.5000000000\n"
             " Fe  0.5000000000000000  0.5000000000000000  0.5000000000000000 SPIN=  4.0000000000\n"
             "O:x  0.2500000000000000  0.2500000000000000  0.2500000000000000\n"
             "  O  0.7500000000000000  0.7500000000000000  0.7500000000000000 SPIN= -1.2500000000\n"
             "%ENDBLOCK POSITIONS_FRAC\n\n",
         "       O    15.9989995956\nO:x         15.9989995956\n      Fe    55.8470001221\n"
         "Fe:up       55.8470001221\n",
         "       O  O_00PBE.usp\nO:x       O_00PBE.usp\n      Fe  Fe_00PBE.uspcc\nFe:up     Fe_00PBE.uspcc\n",
         "       O        2\nO:x             2\n      Fe        3\nFe:up           3\n",
         "3.25"},
    };
    TempDir dir;
    // All three seeds share one folder and are handled in a single run.
    for (const SpinSeed& seed : seeds) dir.write(seed.name + ".cell", seed.input);
    // FINE hints of 400 give the cutoff of the NaCl run.
    for (const char* file : {"O_00PBE.usp", "Ni_00PBE.uspcc", "Fe_00PBE.uspcc"}) dir.write(file, "  400 FINE\n");
    const auto result = run_tool(dir.path());
    // ASSERT, since the reads below need every seed folder to exist.
    ASSERT_EQ(result.status, 0) << result.err;
    for (const SpinSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const auto folder = dir / seed.name;
        EXPECT_EQ(read_file(folder / (seed.name + ".cell")),
                  test_support::task_cell(seed.structure, seed.masses, seed.pots, seed.lcao, false));
        EXPECT_EQ(read_file(folder / (seed.name + "_DOS.cell")),
                  test_support::task_cell(seed.structure, seed.masses, seed.pots, seed.lcao, true));
        // Both param files of a seed carry the same SPIN sum.
        EXPECT_EQ(read_file(folder / (seed.name + ".param")), with_spin(GEOM_PARAM, seed.spin));
        EXPECT_EQ(read_file(folder / (seed.name + "_DOS.param")), with_spin(DOS_PARAM, seed.spin));
    }
}

}  // namespace
