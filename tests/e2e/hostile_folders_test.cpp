// Folders laid out to make the run write where it must not: through links
// and hard links, outside the working folder, over its own input or over
// what the user keeps in a seed folder or under the tool's temporary prefix.
// The whole tree (and the folder outside) is compared before and after.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ended_process.hpp"
#include "common/nacl_fixture.hpp"
#include "common/report.hpp"
#include "common/run_tool.hpp"
#include "seeding/temporaries.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::run_tool_args;
using test_support::snapshot;
using test_support::ended_pid;
using test_support::TempDir;

const std::string& NACL = test_support::NACL_CELL;

void write_file(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

struct Folder {
    TempDir work;
    TempDir outside;
    Folder() {
        test_support::add_nacl_potentials(work);
        work.write("NaCl.cell", NACL);
        outside.write("keep.txt", "outside\n");
    }
};

TEST(HostileFolders, SeedFolderThatIsALinkIsRefusedBeforeAnythingIsWritten) {
    for (const bool to_outside : {true, false}) {
        Folder f;
        std::filesystem::create_symlink(to_outside ? f.outside.path() : std::filesystem::path("."), f.work / "NaCl");
        const auto work_before = snapshot(f.work.path());
        const auto outside_before = snapshot(f.outside.path());
        const auto result = run_tool(f.work.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Error: NaCl: the seed folder is a symbolic link; move it away, or rename the structure file\n");
        EXPECT_EQ(snapshot(f.work.path()), work_before);
        EXPECT_EQ(snapshot(f.outside.path()), outside_before);
    }
}

TEST(HostileFolders, DanglingLinkAsSeedFolderIsRefused) {
    Folder f;
    std::filesystem::create_symlink(f.outside / "not-there", f.work / "NaCl");
    const auto result = run_tool(f.work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: NaCl: the seed folder is a symbolic link; move it away, or rename the structure file\n");
    EXPECT_FALSE(std::filesystem::exists(f.outside / "not-there"));
}

TEST(HostileFolders, SeedFilesAreReplacedNeverWrittenThrough) {
    Folder f;
    ASSERT_EQ(run_tool(f.work.path()).status, 0);
    const auto clean = snapshot(f.work.path());

    // A seed file that links to the input, one that links outside, and one
    // that is a hard link of a file outside.
    std::filesystem::remove(f.work / "NaCl" / "NaCl.cell");
    std::filesystem::create_symlink("../NaCl.cell", f.work / "NaCl" / "NaCl.cell");
    std::filesystem::remove(f.work / "NaCl" / "NaCl_DOS.cell");
    std::filesystem::create_symlink(f.outside / "keep.txt", f.work / "NaCl" / "NaCl_DOS.cell");
    std::filesystem::remove(f.work / "NaCl" / "NaCl.param");
    f.outside.write("hard.param", "the other name\n");
    std::filesystem::create_hard_link(f.outside / "hard.param", f.work / "NaCl" / "NaCl.param");
    const auto outside_before = snapshot(f.outside.path());

    // The hard link holds other bytes than the tool wrote: an edit, which
    // only --overwrite-edits replaces.
    const auto result = test_support::run_tool_args(f.work.path(), {"--overwrite-edits"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(snapshot(f.work.path()), clean);
    EXPECT_EQ(snapshot(f.outside.path()), outside_before);
}

TEST(HostileFolders, OnlyLinksOfTheToolOrToTheSameFileAreReplaced) {
    // The absolute link of an earlier version leads to the file the relative
    // link leads to: replaced. A link of the user's to another file is in the
    // way, like a file, and never written through.
    Folder f;
    std::filesystem::create_directory(f.work / "NaCl");
    std::filesystem::create_symlink(f.work / "Na_00PBE.usp", f.work / "NaCl" / "Na_00PBE.usp");
    std::filesystem::create_symlink(f.outside / "keep.txt", f.work / "NaCl" / "Cl_00PBE.usp");
    const auto outside_before = snapshot(f.outside.path());
    const auto work_before = snapshot(f.work.path());
    auto result = run_tool(f.work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(test_support::is_report(result.err, "NaCl/Cl_00PBE.usp", "keep.txt")) << result.err;
    EXPECT_EQ(snapshot(f.work.path()), work_before);

    std::filesystem::remove(f.work / "NaCl" / "Cl_00PBE.usp");
    result = run_tool(f.work.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(std::filesystem::read_symlink(f.work / "NaCl" / "Na_00PBE.usp"), "../Na_00PBE.usp");
    EXPECT_EQ(std::filesystem::read_symlink(f.work / "NaCl" / "Cl_00PBE.usp"), "../Cl_00PBE.usp");
    EXPECT_EQ(snapshot(f.outside.path()), outside_before);

    // A link that leads nowhere is not the tool's either.
    std::filesystem::remove(f.work / "NaCl" / "Na_00PBE.usp");
    std::filesystem::create_symlink(f.outside / "gone.usp", f.work / "NaCl" / "Na_00PBE.usp");
    result = run_tool(f.work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(test_support::is_report(result.err, "NaCl/Na_00PBE.usp", "gone.usp")) << result.err;
    EXPECT_EQ(snapshot(f.outside.path()), outside_before);
}

TEST(HostileFolders, AMovedStudyFolderKeepsItsLinks) {
    TempDir parent;
    const auto before = parent / "study";
    const auto after = parent / "moved" / "elsewhere";
    std::filesystem::create_directory(before);
    write_file(before / "NaCl.cell", NACL);
    write_file(before / "Na_00PBE.usp", "  340 FINE\n");
    write_file(before / "Cl_00PBE.usp", "  400 FINE\n");
    ASSERT_EQ(run_tool(before).status, 0);
    std::filesystem::create_directory(parent / "moved");
    std::filesystem::rename(before, after);
    for (const char* pot : {"Na_00PBE.usp", "Cl_00PBE.usp"}) {
        EXPECT_EQ(read_file(after / "NaCl" / pot), read_file(after / pot)) << pot;
    }
}

// A study copied as `scp -r` copies it: every link becomes a file with the
// bytes it led to, every file gets a new time of change. A run over the copy
// takes its seed files for the tool's and puts the links back; a file at a
// link's name that holds anything else is the user's.
TEST(HostileFolders, ACopyWhoseLinksBecameFilesRunsAgainCleanly) {
    TempDir parent;
    const auto study = parent / "study";
    const auto copy = parent / "copy";
    std::filesystem::create_directory(study);
    write_file(study / "NaCl.cell", NACL);
    write_file(study / "Na_00PBE.usp", "  340 FINE\n");
    write_file(study / "Cl_00PBE.usp", "  400 FINE\n");
    ASSERT_EQ(run_tool(study).status, 0);
    const auto written = snapshot(study);
    std::filesystem::copy(study, copy, std::filesystem::copy_options::recursive);
    for (const char* pot : {"Na_00PBE.usp", "Cl_00PBE.usp"}) {
        std::filesystem::remove(copy / "NaCl" / pot);
        write_file(copy / "NaCl" / pot, read_file(copy / pot));
    }
    const auto again = run_tool(copy);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(snapshot(copy), written);

    std::filesystem::remove(copy / "NaCl" / "Cl_00PBE.usp");
    write_file(copy / "NaCl" / "Cl_00PBE.usp", "  450 FINE\n");
    const auto kept = snapshot(copy);
    const auto refused = run_tool(copy);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(test_support::is_report(refused.err, "NaCl/Cl_00PBE.usp", "in the way of the pseudopotential link"))
        << refused.err;
    EXPECT_EQ(snapshot(copy), kept);
}

// An entry of each kind a user could leave at a name the run needs.
enum class Kind { File, Folder, Fifo, Socket, Device };

// Makes the entry; false where this system will not make it.
bool make_entry(Kind kind, const std::filesystem::path& path) {
    switch (kind) {
        case Kind::File: write_file(path, "mine\n"); return true;
        case Kind::Folder:
            std::filesystem::create_directory(path);
            write_file(path / "notes.txt", "mine\n");
            return true;
        case Kind::Fifo: return ::mkfifo(path.c_str(), 0644) == 0;
        case Kind::Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (fd < 0 || path.native().size() >= sizeof address.sun_path) return false;
            std::strcpy(address.sun_path, path.c_str());
            const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return bound;
        }
        case Kind::Device: return ::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0;
    }
    return false;
}

TEST(HostileFolders, WhatStandsInASeedFoldersWayIsRefusedBeforeTheFirstWrite) {
    const std::string link_slot = "NaCl/Na_00PBE.usp";
    const std::string file_slot = "NaCl/NaCl.cell";
    const struct {
        Kind kind;
        std::string slot;
        std::string what;
    } rows[] = {
        {Kind::File, link_slot, "a file that is not a link is in the way of the pseudopotential link"},
        {Kind::Folder, link_slot, "a folder is in the way of the pseudopotential link"},
        {Kind::Fifo, link_slot, "a FIFO is in the way of the pseudopotential link"},
        {Kind::Socket, link_slot, "a socket is in the way of the pseudopotential link"},
        {Kind::Device, link_slot, "a device is in the way of the pseudopotential link"},
        {Kind::Folder, file_slot, "a folder is in the way of the seed file"},
        {Kind::Fifo, file_slot, "a FIFO is in the way of the seed file"},
        {Kind::Socket, file_slot, "a socket is in the way of the seed file"},
        {Kind::Device, file_slot, "a device is in the way of the seed file"},
    };
    for (const auto& row : rows) {
        // A.cell comes first and would be written first.
        Folder f;
        f.work.write("A.cell", NACL);
        std::filesystem::create_directory(f.work / "NaCl");
        if (!make_entry(row.kind, f.work / row.slot)) {
            // Making a device needs privileges a test may not have.
            if (row.kind != Kind::Device) ADD_FAILURE() << "cannot make " << row.what;
            continue;
        }
        const auto before = snapshot(f.work.path());
        const std::string error = "Error: " + row.slot + ": " + row.what + "; move it away\n";
        for (const bool check : {false, true}) {
            const auto result = run_tool_args(f.work.path(), check ? std::vector<std::string>{"--check"}
                                                                   : std::vector<std::string>{});
            EXPECT_EQ(result.status, 1) << row.what;
            EXPECT_EQ(result.out, "") << row.what;
            EXPECT_EQ(result.err, error) << row.what;
            EXPECT_EQ(snapshot(f.work.path()), before) << row.what;
        }
    }
}

TEST(HostileFolders, CheckReportsEveryEntryInTheWay) {
    Folder f;
    f.work.write("ZnO.cell", NACL);
    f.work.write("NaCl/Na_00PBE.usp", "mine\n");
    f.work.write("NaCl/NaCl_DOS.param/notes.txt", "mine\n");
    std::filesystem::create_directories(f.work / "ZnO" / "ZnO.cell");
    const auto before = snapshot(f.work.path());
    const auto result = run_tool_args(f.work.path(), {"--check"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: NaCl/NaCl_DOS.param: a folder is in the way of the seed file; move it away\n"
              "\n"
              "Error: NaCl/Na_00PBE.usp: a file that is not a link is in the way of the pseudopotential link; "
              "move it away\n"
              "\n"
              "Error: ZnO/ZnO.cell: a folder is in the way of the seed file; move it away\n");
    // The last seed's problem stops the run before the first seed is written.
    const auto run = run_tool(f.work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: NaCl/NaCl_DOS.param: a folder is in the way of the seed file; move it away\n");
    std::filesystem::remove_all(f.work / "NaCl");
    EXPECT_EQ(run_tool(f.work.path()).err, "Error: ZnO/ZnO.cell: a folder is in the way of the seed file; move it away\n");
    EXPECT_FALSE(std::filesystem::exists(f.work / "NaCl"));
}

TEST(HostileFolders, OnlyTheToolsOwnLeftoversAreRemoved) {
    const std::string marker(seeding::temporary_marker);
    const std::string text(seeding::temporary_marker_text);
    const std::string dead = test_support::numbered_name(".castep-prep-tmp-", ended_pid(), "-0");
    const std::string running = test_support::numbered_name(".castep-prep-tmp-", ::getppid(), "-0");
    const struct {
        std::string name;
        std::function<void(const TempDir&, const std::string&)> make;
        bool removed;
        bool warned;
    } rows[] = {
        // What a killed run leaves: its marked folder, a seed folder half built in it.
        {dead,
         [&](const TempDir& d, const std::string& n) {
             d.write(n + "/" + marker, text);
             d.write(n + "/0/NaCl.param", "partial");
             std::filesystem::create_symlink("../../Na_00PBE.usp", d / n / "0" / "Na_00PBE.usp");
         },
         true, false},
        // What a run killed right after making its folder leaves: empty, in the tool's mode.
        {dead,
         [](const TempDir& d, const std::string& n) {
             std::filesystem::create_directory(d / n);
             ::chmod((d / n).c_str(), 01700);
         },
         true, false},
        // A run still going is left alone, and no warning is due.
        {running, [&](const TempDir& d, const std::string& n) { d.write(n + "/" + marker, text); }, false, false},
        // The user's, whatever the name: no marker, or not a folder.
        {".castep-prep-tmp-mydata",
         [](const TempDir& d, const std::string& n) { d.write(n + "/notes.txt", "mine\n"); }, false, true},
        {".castep-prep-tmp-mydata",
         [&](const TempDir& d, const std::string& n) { d.write(n + "/" + marker, text); }, false, true},
        // The marker with other words, or beside a file of the user's: an imitation.
        {dead, [&](const TempDir& d, const std::string& n) { d.write(n + "/" + marker, ""); }, false, true},
        {dead,
         [&](const TempDir& d, const std::string& n) {
             d.write(n + "/" + marker, text);
             d.write(n + "/notes.txt", "mine\n");
         },
         false, true},
        {dead, [](const TempDir& d, const std::string& n) { d.write(n + "/notes.txt", "mine\n"); }, false, true},
        {dead, [](const TempDir& d, const std::string& n) { std::filesystem::create_directory(d / n); }, false, true},
        {dead, [](const TempDir& d, const std::string& n) { d.write(n, "mine\n"); }, false, true},
        {dead,
         [&](const TempDir& d, const std::string& n) {
             d.write("kept/" + marker, "");
             std::filesystem::create_directory_symlink("kept", d / n);
         },
         false, true},
    };
    for (const auto& row : rows) {
        Folder f;
        row.make(f.work, row.name);
        const auto before = snapshot(f.work.path());
        const std::string warning = "warning: " + row.name + ": not made by castep-prep; left alone\n";
        const auto check = run_tool_args(f.work.path(), {"--check"});
        EXPECT_EQ(check.status, 0) << row.name;
        EXPECT_EQ(check.err, row.warned ? warning : "") << row.name;
        EXPECT_EQ(snapshot(f.work.path()), before) << row.name;

        const auto result = run_tool(f.work.path());
        EXPECT_EQ(result.status, 0) << row.name;
        EXPECT_EQ(result.err, row.warned ? warning : "") << row.name;
        auto after = snapshot(f.work.path());
        std::erase_if(after, [](const auto& entry) { return entry.first.starts_with("NaCl/"); });
        auto want = before;
        if (row.removed) std::erase_if(want, [&](const auto& entry) { return entry.first.starts_with(row.name); });
        want["NaCl"] = "<folder>";
        EXPECT_EQ(after, want) << row.name;
    }
}

}  // namespace
