/*
 * Tests app::Progress by pointing it at a temporary file and reading back the bytes it wrote. The
 * tests cover the lines drawn for each pass, an update that is skipped, the blank line that wipes
 * the last one, silence when output is disabled or the total is small, and the text of one line.
 */
#include "app/progress.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What a Progress wrote to its stream.
class Captured {
public:
    Captured() : file_(std::tmpfile()) {}
    ~Captured() { std::fclose(file_); }
    // Not copyable, since two copies would close the same file twice.
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    [[nodiscard]] std::FILE* file() const { return file_; }
    [[nodiscard]] std::string text() const {
        // Flushing first makes the bytes Progress wrote through the same FILE visible before
        // rewinding to read them.
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) out += static_cast<char>(c);
        return out;
    }

private:
    std::FILE* file_;
};

TEST(Progress, ALineStartsEachPassAtZeroReachesTheTotalAndIsWipedAtTheEnd) {
    Captured out;
    app::Progress progress(true, 2500, out.file());
    progress.start("checking");
    progress.update(2500);
    progress.start("writing");
    progress.update(1);  // within a quarter second of the last line: not drawn
    // Reaching the total is expected on screen even right after the last drawn line, unlike
    // update(1).
    progress.update(2500);
    progress.clear();
    const std::string text = out.text();
    EXPECT_TRUE(text.starts_with("\rchecking 0/2500 structures")) << text;
    EXPECT_NE(text.find("\rchecking 2500/2500 structures"), std::string::npos) << text;
    EXPECT_NE(text.find("\rwriting 0/2500 structures"), std::string::npos) << text;
    EXPECT_EQ(text.find("writing 1/2500"), std::string::npos) << text;
    EXPECT_NE(text.find("\rwriting 2500/2500 structures"), std::string::npos) << text;
    // The last line is blanks as wide as the line before, between two returns.
    const std::size_t last = text.rfind('\r', text.size() - 2);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(text.back(), '\r');
    const std::string wipe = text.substr(last + 1, text.size() - last - 2);
    EXPECT_EQ(wipe.find_first_not_of(' '), std::string::npos);
    // The width compared is that of the text between the two returns before the wipe, which is the
    // line it blanks out.
    EXPECT_EQ(wipe.size(), text.substr(text.rfind('\r', last - 1) + 1, last - text.rfind('\r', last - 1) - 1).size());
}

TEST(Progress, NothingWithoutATerminalOrForASmallRun) {
    // A total of 2000 on a terminal stays silent, while the 2500 of the test above is drawn.
    for (const auto& [enabled, total] : {std::pair{false, std::size_t{5000}}, std::pair{true, std::size_t{2000}}}) {
        Captured out;
        app::Progress progress(enabled, total, out.file());
        progress.start("checking");
        progress.update(total);
        progress.clear();
        EXPECT_EQ(out.text(), "") << enabled << " " << total;
    }
}

TEST(Progress, TheLineGivesTheRateRoundedWhenThereIsOne) {
    EXPECT_EQ(app::Progress::line("writing", 10, 20, 0.0), "writing 10/20 structures");
    EXPECT_EQ(app::Progress::line("writing", 10, 20, 1234.5), "writing 10/20 structures, 1235/s");
}

}  // namespace
