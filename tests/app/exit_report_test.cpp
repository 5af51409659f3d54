/*
 * Checks render_exit_report against a table of errors, each row giving the one report line
 * expected for that error.
 */
#include "app/exit_report.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(ExitReport, PlaceWhatAndSystemTextEachOnce) {
    const auto error = [](std::string file, std::size_t line, std::size_t column, std::string what, int os) {
        support::Error e;
        e.file = std::move(file);
        e.line = line;
        e.column = column;
        e.what = std::move(what);
        e.os_error = os;
        return e;
    };
    // The rows show the layout. A zero line or column is left out, and an OS error adds its system
    // text after the message. An empty message leaves only that system text, and an empty file
    // drops the file name but keeps a line number.
    const struct {
        support::Error error;
        const char* report;
    } rows[] = {
        {error("NaCl.cell", 8, 0, "unknown element \"Xx\"", 0), "Error: NaCl.cell:8: unknown element \"Xx\"\n"},
        {error("castep-prep.toml", 3, 7, "unknown key", 0), "Error: castep-prep.toml:3:7: unknown key\n"},
        {error("NaCl/NaCl.param", 0, 0, "cannot write", ENOSPC),
         "Error: NaCl/NaCl.param: cannot write: No space left on device\n"},
        {error("x.cell", 0, 0, "", EISDIR), "Error: x.cell: Is a directory\n"},
        {error("", 0, 0, "no .cell or .cif files in /tmp/x", 0), "Error: no .cell or .cif files in /tmp/x\n"},
        {error("", 4, 0, "a line of no file", 0), "Error: 4: a line of no file\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(app::render_exit_report(row.error), row.report);
}

}  // namespace
