// castep-prep --init: the settings file it writes reads back as the defaults,
// a run beside it writes what a run without it writes, and nothing already
// at its name is ever replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/command_line.hpp"
#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"
#include "support/sha256.hpp"
#include "seeding/settings.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::run_tool_args;
using test_support::snapshot;
using test_support::TempDir;

// Exact standard output of a successful --init, and the exact standard error when something
// already holds the settings file's name.
const std::string WROTE = "Wrote castep-prep.toml: every setting, commented out, with its default\n";
const std::string REFUSED = "Error: castep-prep.toml: already exists; it is left as it is\n";

// The written file must be the only entry and equal the template byte for byte. Read back, it must
// give default-constructed Settings apart from the presence flag and the digest of the template.
TEST(Init, WritesTheSettingsFileWhichReadsBackAsTheDefaults) {
    TempDir dir;
    const auto result = run_tool_args(dir.path(), {"--init"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, WROTE);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test_support::listing(dir.path()), std::vector<std::string>{"castep-prep.toml"});
    EXPECT_EQ(read_file(dir / "castep-prep.toml"), seeding::settings_template());

    const auto settings = seeding::read_settings(dir.path());
    ASSERT_TRUE(settings);
    seeding::Settings defaults;
    defaults.present = true;
    defaults.sha256 = support::sha256_hex(seeding::settings_template());
    EXPECT_EQ(*settings, defaults);
}

// Two folders with identical inputs, one also holding the file --init writes. Output, status and
// all four seed files must be the same, byte for byte.
TEST(Init, ARunBesideTheWrittenFileWritesWhatARunWithoutItWrites) {
    TempDir plain;
    TempDir initialised;
    for (const TempDir* dir : {&plain, &initialised}) {
        test_support::add_nacl_potentials(*dir);
        dir->write("NaCl.cell", test_support::NACL_CELL);
    }
    // Asserted, so a failed --init cannot make the comparison below pass by accident.
    ASSERT_EQ(run_tool_args(initialised.path(), {"--init"}).status, 0);
    const auto without = run_tool(plain.path());
    const auto with = run_tool(initialised.path());
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(with.status, without.status);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
    EXPECT_EQ(read_file(initialised / "NaCl" / "NaCl.param"), read_file(plain / "NaCl" / "NaCl.param"));
    EXPECT_EQ(read_file(initialised / "NaCl" / "NaCl_DOS.param"), read_file(plain / "NaCl" / "NaCl_DOS.param"));
    EXPECT_EQ(read_file(initialised / "NaCl" / "NaCl.cell"), read_file(plain / "NaCl" / "NaCl.cell"));
    EXPECT_EQ(read_file(initialised / "NaCl" / "NaCl_DOS.cell"), read_file(plain / "NaCl" / "NaCl_DOS.cell"));
}

// Every kind of entry at the name is refused with status 1. Links are neither followed nor
// replaced, whether they lead to a file or to nothing, and the snapshot proves nothing changed.
TEST(Init, NothingAtTheNameIsReplaced) {
    const struct {
        const char* what;
        void (*make)(const TempDir&);
    } cases[] = {
        {"the user's settings", [](const TempDir& dir) { dir.write("castep-prep.toml", "[cutoff]\ncommon = true\n"); }},
        {"a link to a file",
         [](const TempDir& dir) {
             // The target exists, so the refusal cannot come from the link dangling.
             dir.write("mine.toml", "# mine\n");
             std::filesystem::create_symlink("mine.toml", dir / "castep-prep.toml");
         }},
        {"a link to nothing",
         [](const TempDir& dir) { std::filesystem::create_symlink("gone.toml", dir / "castep-prep.toml"); }},
        {"a folder", [](const TempDir& dir) { std::filesystem::create_directory(dir / "castep-prep.toml"); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        c.make(dir);
        const auto before = snapshot(dir.path());
        const auto result = run_tool_args(dir.path(), {"--init"});
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.err, REFUSED) << c.what;
        EXPECT_EQ(snapshot(dir.path()), before) << c.what;
    }
}

TEST(Init, HelpDescribesIt) {
    const std::string usage = app::usage_text();
    // The synopsis must show --init as an alternative to the run options.
    EXPECT_NE(usage.find("[--check] [--overwrite-edits] | --init"), std::string::npos);
    EXPECT_NE(usage.find("--init         write castep-prep.toml"), std::string::npos);
}

}  // namespace
