#pragma once
// A progress line on standard error for long runs watched from a terminal:
// the pass, structures done out of the total, and the rate, rewritten in place
// at most four times a second and cleared before anything else is printed.

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace app {

class Progress {
public:
    // Runs of this many structures or fewer end too soon to need a line.
    static constexpr std::size_t quiet_up_to = 2000;

    // Shown on `out` only when `enabled` (standard error is a terminal) and
    // the run has more than quiet_up_to structures.
    Progress(bool enabled, std::size_t total, std::FILE* out = stderr)
        : shown_(enabled && total > quiet_up_to), total_(total), out_(out) {}

    // Starts a pass ("checking", "writing").
    void start(std::string_view pass);
    // `done` structures of the pass are finished.
    void update(std::size_t done);
    // Removes the line, if one is shown.
    void clear();

    // The text of the line, without the carriage return in front.
    [[nodiscard]] static std::string line(std::string_view pass, std::size_t done, std::size_t total,
                                          double per_second);

private:
    using Clock = std::chrono::steady_clock;
    void draw(std::size_t done);

    bool shown_;
    std::size_t total_;
    std::FILE* out_;
    std::string pass_;
    Clock::time_point pass_start_{};
    Clock::time_point last_draw_{};
    std::size_t width_ = 0;  // of the line on screen, to clear it
};

}  // namespace app
