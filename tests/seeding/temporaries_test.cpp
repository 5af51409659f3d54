/*
 * Tests how the tool handles its temporary folders, whose names are a fixed prefix, a pid and a
 * counter. parse_temporary_name accepts only plain decimal numbers that fit their types.
 * sort_temporary_entries splits the entries that carry the prefix into stale ones to remove and
 * foreign ones to warn about. remove_stale_temporaries checks each name again and deletes only
 * what is stale, without following links. temporary_warnings prints foreign names in escaped form,
 * and TemporaryFolder::create makes a marked folder in mode 01700 that is named for the current
 * process.
 */
#include "seeding/temporaries.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ended_process.hpp"
#include "common/temp_dir.hpp"

namespace {

namespace fs = support::fs;
using seeding::TemporaryEntries;
using test_support::ended_pid;
using test_support::TempDir;
using Names = std::vector<std::string>;

// numbered_name joins the prefix, the pid and "-", and the counter text is appended after that.
// With the default counter "0", the name is the first one a run would make.
std::string name_of(long pid, std::string_view counter = "0") {
    return test_support::numbered_name(".castep-prep-tmp-", pid, "-") + std::string(counter);
}

TEST(TemporaryName, OnlyTheExactPatternTheToolWrites) {
    // Each case gives a name, whether it parses, and the pid and counter expected when it does.
    // The cases reject pid 0, leading zeros, signs, trailing text or blanks, a counter one past
    // the uint64 maximum and a pid beyond int64.
    const struct {
        std::string name;
        bool matches;
        std::int64_t pid;
        std::uint64_t counter;
    } cases[] = {
        {".castep-prep-tmp-123-0", true, 123, 0},
        {".castep-prep-tmp-4194304-18446744073709551615", true, 4194304, 18446744073709551615ULL},
        {".castep-prep-tmp-mydata", false, 0, 0},
        {".castep-prep-tmp-123", false, 0, 0},
        {".castep-prep-tmp-123-", false, 0, 0},
        {".castep-prep-tmp--0", false, 0, 0},
        {".castep-prep-tmp-0-1", false, 0, 0},
        {".castep-prep-tmp-0123-1", false, 0, 0},
        {".castep-prep-tmp-123-01", false, 0, 0},
        {".castep-prep-tmp-+12-1", false, 0, 0},
        {".castep-prep-tmp--12-1", false, 0, 0},
        {".castep-prep-tmp-12-1x", false, 0, 0},
        {".castep-prep-tmp-12-1-2", false, 0, 0},
        {".castep-prep-tmp-12-1 ", false, 0, 0},
        {".castep-prep-tmp-12-18446744073709551616", false, 0, 0},
        {".castep-prep-tmp-99999999999999999999-1", false, 0, 0},
        {"castep-prep-tmp-12-1", false, 0, 0},
        {".castep-prep-tmpx12-1", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = seeding::parse_temporary_name(c.name);
        ASSERT_EQ(parsed.has_value(), c.matches) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->pid, c.pid) << c.name;
        EXPECT_EQ(parsed->counter, c.counter) << c.name;
    }
}

// A working folder holding one entry of each sort; the tool's folders hold
// the marker and what a killed run leaves (a seed folder being built, a file
// being written).
struct Workplace {
    // Each name gets its own counter, so the names stay distinct whatever pid ended_pid returns.
    TempDir dir;
    const std::string stale = name_of(ended_pid(), "3");
    // The process that started this test is still running, so this folder belongs to a live run
    // and must be neither stale nor foreign.
    const std::string live = name_of(::getppid());
    const std::string unmarked = name_of(ended_pid());
    const std::string as_file = name_of(ended_pid(), "1");
    const std::string as_link = name_of(ended_pid(), "2");
    const std::string marker_folder = name_of(ended_pid(), "4");
    const std::string input = name_of(ended_pid(), "5");
    // Empty, or holding what a user put there, in the tool's own mode.
    const std::string emptied = name_of(ended_pid(), "6");
    const std::string empty_user = name_of(ended_pid(), "7");
    const std::string full_in_mode = name_of(ended_pid(), "8");
    // The tool's marker beside a file of the user's.
    const std::string imitation = name_of(ended_pid(), "9");

    Workplace() {
        const std::string marker(seeding::temporary_marker);
        const std::string text(seeding::temporary_marker_text);
        // Both folders get the marker, a half-built seed folder whose link points out of the
        // workplace, and a whole file named "1". This is what a killed run leaves behind.
        for (const auto* name : {&stale, &live}) {
            dir.write(*name + "/" + marker, text);
            dir.write(*name + "/0/NaCl.param", "partial");
            // From name/0, "../../outside" resolves to the workplace's outside folder, whose
            // keep.txt must survive removal.
            std::filesystem::create_symlink("../../outside", dir / *name / "0" / "Na_00PBE.usp");
            dir.write(*name + "/1", "a whole file");
        }
        dir.write("outside/keep.txt", "keep");
        dir.write(unmarked + "/notes.txt", "mine");
        // A marker with empty text, inside a folder whose name does not parse.
        dir.write(".castep-prep-tmp-mydata/" + marker, "");
        dir.write(as_file, "");
        // A link to the stale folder. It is foreign even though its target is stale.
        std::filesystem::create_directory_symlink(stale, dir / as_link);
        // Here the marker is a folder, not a file.
        std::filesystem::create_directories(dir / marker_folder / marker);
        // This folder is properly marked, but sorted() names it as an input, so it lands in
        // neither list.
        dir.write(input + "/" + marker, text);
        dir.write(imitation + "/" + marker, text);
        dir.write(imitation + "/notes.txt", "mine");
        dir.write("NaCl.cell", "");
        std::filesystem::create_directory(dir / emptied);
        std::filesystem::create_directory(dir / empty_user);
        dir.write(full_in_mode + "/notes.txt", "mine");
        // 01700 is the sticky bit plus owner-only access, the mode TemporaryFolder::create gives.
        // The folder that is empty in this mode counts as stale, while the one holding a user's
        // file and the empty 0755 folder count as foreign.
        for (const auto* name : {&emptied, &full_in_mode}) ::chmod((dir / *name).c_str(), 01700);
        ::chmod((dir / empty_user).c_str(), 0755);
    }

    // Returns both lists sorted so they compare against the sorted expectations. A failed listing
    // gives empty lists.
    [[nodiscard]] TemporaryEntries sorted() const {
        auto entries = fs::list_entries(dir.path());
        if (!entries) return {};
        auto result = seeding::sort_temporary_entries(dir.path(), *entries,
                                                      [this](std::string_view name) { return name == input; });
        std::sort(result.stale.begin(), result.stale.end());
        std::sort(result.foreign.begin(), result.foreign.end());
        return result;
    }
};

TEST(TemporaryEntries, OnlyMarkedFoldersOfEndedRunsAreTheToolsToRemove) {
    Workplace w;
    const auto sorted = w.sorted();
    // live is left out because its process is alive, and input because the predicate claims it.
    Names stale{w.stale, w.emptied};
    std::sort(stale.begin(), stale.end());
    EXPECT_EQ(sorted.stale, stale);
    Names foreign{".castep-prep-tmp-mydata", w.unmarked, w.as_file, w.as_link, w.marker_folder, w.empty_user,
                  w.full_in_mode, w.imitation};
    std::sort(foreign.begin(), foreign.end());
    EXPECT_EQ(sorted.foreign, foreign);

    // Removal asks again and removes the one stale folder with all it holds,
    // without following the link inside it.
    auto before = test_support::snapshot(w.dir.path());
    // The expected state after removal is everything except the two stale trees, so
    // outside/keep.txt must remain.
    std::erase_if(before, [&w](const auto& entry) {
        return entry.first.starts_with(w.stale) || entry.first.starts_with(w.emptied);
    });
    auto root = fs::Dir::open_no_follow(w.dir.path());
    ASSERT_TRUE(root.has_value());
    // Names that are not stale are passed as well, and the snapshot shows removal skips each of
    // them on its second check.
    seeding::remove_stale_temporaries(*root, Names{w.stale, w.emptied, w.live, w.unmarked, w.as_link,
                                                   w.marker_folder, w.empty_user, w.full_in_mode, w.imitation});
    EXPECT_EQ(test_support::snapshot(w.dir.path()), before);
}

TEST(TemporaryEntries, WarningsNameEachForeignEntryOnce) {
    TemporaryEntries entries;
    // The second name holds a byte that is not UTF-8 and control bytes, followed by valid UTF-8.
    entries.foreign = {".castep-prep-tmp-mydata", ".castep-prep-tmp-\xff\n\x1b" "caf\xc3\xa9"};
    entries.stale = {".castep-prep-tmp-1-1"};
    // The stale name gives no line, and each foreign name gives one. Invalid and control bytes
    // become uppercase \xHH escapes, while valid UTF-8 bytes are kept as they are.
    EXPECT_EQ(seeding::temporary_warnings(entries),
              "warning: .castep-prep-tmp-mydata: not made by castep-prep; left alone\n"
              "warning: .castep-prep-tmp-\\xFF\\x0A\\x1Bcaf\xc3\xa9: not made by castep-prep; left alone\n");
}

TEST(TemporaryFolder, IsMarkedAtOnceAndRemovedWhole) {
    TempDir dir;
    auto root = fs::Dir::open_no_follow(dir.path());
    ASSERT_TRUE(root.has_value());
    // Two folders in one process must get different names through their counters.
    auto first = seeding::TemporaryFolder::create(*root);
    auto second = seeding::TemporaryFolder::create(*root);
    ASSERT_TRUE(first.has_value() && second.has_value());
    const auto parsed = seeding::parse_temporary_name(first->name());
    ASSERT_TRUE(parsed.has_value()) << first->name();
    EXPECT_EQ(parsed->pid, ::getpid());
    EXPECT_NE(first->name(), second->name());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / first->name() / std::string(seeding::temporary_marker)));
    struct stat st {};
    ASSERT_EQ(::stat((dir / first->name()).c_str(), &st), 0);
    // Masking with 07777 keeps the sticky bit, so the check covers the full 01700 mode.
    EXPECT_EQ(st.st_mode & 07777, 01700U);
    // This process's own folders are never taken for leftovers.
    auto entries = fs::list_entries(dir.path());
    ASSERT_TRUE(entries.has_value());
    // This process is alive, so its own folders are in neither list, even when no entry counts as
    // input.
    const auto sorted = seeding::sort_temporary_entries(dir.path(), *entries, [](std::string_view) { return false; });
    EXPECT_TRUE(sorted.stale.empty() && sorted.foreign.empty());

    // Each call returns a new name.
    const std::string inner = first->next_entry_name();
    EXPECT_NE(first->next_entry_name(), inner);
    ASSERT_TRUE(first->dir().create_folder(inner).has_value());
    ASSERT_TRUE(first->dir().write_new_file_in(inner, "x.cell", "x").has_value());
    // The whole folder goes, including the inner folder and its file, leaving the root empty.
    EXPECT_TRUE(first->remove(*root).has_value());
    EXPECT_TRUE(second->remove(*root).has_value());
    EXPECT_EQ(test_support::listing(dir.path()), Names{});
    // Removing a folder that is already gone still reports success.
    EXPECT_TRUE(first->remove(*root).has_value());
}

}  // namespace
