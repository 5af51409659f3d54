/*
 * Reads the wall time and checkpoint margin texts into seconds and checks every value of
 * RunSettings. slurm_time_seconds and duration_seconds both read their numbers through
 * whole_number, which caps each number at longest. castep_run_time subtracts the margin from the
 * wall time. run_settings_problems runs all of these and collects every problem instead of
 * stopping at the first.
 */
#include "seeding/run_settings.hpp"

#include <algorithm>

namespace seeding {

namespace {

constexpr std::uint64_t minute = 60;
constexpr std::uint64_t hour = 60 * minute;
// Every part is at most longest, 8640000000, so a part times day stays below 10^15, far inside
// std::uint64_t.
constexpr std::uint64_t day = 24 * hour;
// Longer than any cluster allows; keeps every sum far from overflowing.
constexpr std::uint64_t longest = 100000 * day;

// Puts plain double quotes around the text and escapes nothing inside.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

// The whole text as a number of digits, at most `longest`.
std::expected<std::uint64_t, std::string> whole_number(std::string_view digits) {
    // Empty text, a sign, a blank or any other non-digit is refused.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::unexpected(std::string("not a whole number"));
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // The check runs after each digit, so value never grows past longest * 10 + 9 and cannot
        // overflow. An 11-digit number is refused by its 11th digit at the latest.
        if (value > longest) return std::unexpected(std::string("too long"));
    }
    return value;
}

bool has_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20U || byte == 0x7FU;
    });
}

// Only the space counts as a blank here; a tab is caught as a control character.
bool has_blank_or_control(std::string_view text) {
    return has_control(text) || text.find(' ') != std::string_view::npos;
}

}  // namespace

// Worked cases: "90" is 90 minutes, 5400; "2:30" is 150; "1:30:00" is 5400; "1-12" is 1 day and 12
// hours, 129600. "UNLIMITED" fails whole_number as not a whole number.
std::expected<std::uint64_t, std::string> slurm_time_seconds(std::string_view text) {
    const auto refuse = [&](std::string_view why) {
        return std::unexpected(quoted(text) + " is no wall time (" + std::string(why) +
                               "): write minutes, hours:minutes:seconds or days-hours:minutes:seconds");
    };
    std::uint64_t days = 0;
    std::string_view rest = text;
    // Only the first '-' splits off the days. A second '-' stays in a part and fails whole_number.
    const bool with_days = rest.find('-') != std::string_view::npos;
    if (with_days) {
        auto value = whole_number(rest.substr(0, rest.find('-')));
        if (!value) return refuse(value.error());
        days = *value;
        rest.remove_prefix(rest.find('-') + 1);
    }
    std::vector<std::uint64_t> parts;
    // Splits on colons. An empty part, as in "1::2" or after a trailing ':', fails whole_number.
    for (;;) {
        const std::size_t colon = rest.find(':');
        auto value = whole_number(rest.substr(0, colon));
        if (!value) return refuse(value.error());
        parts.push_back(*value);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    // Four or more parts are refused, with or without days.
    if (parts.size() > 3) return refuse("more than three parts");
    std::uint64_t seconds = 0;
    if (with_days) {
        // days-hours, days-hours:minutes, days-hours:minutes:seconds
        const std::uint64_t units[] = {hour, minute, 1};
        // With days, the parts read as hours, minutes and seconds from the left: "1-2:30" is 86400
        // + 7200 + 1800 = 95400.
        for (std::size_t i = 0; i < parts.size(); ++i) seconds += parts[i] * units[i];
        seconds += days * day;
    } else if (parts.size() == 3) {
        seconds = parts[0] * hour + parts[1] * minute + parts[2];
    } else {
        // minutes, minutes:seconds
        seconds = parts[0] * minute + (parts.size() == 2 ? parts[1] : 0);
    }
    // "0", "0:00" and "0-0" all reach here and are refused.
    if (seconds == 0) return refuse("zero");
    // Each part is capped, yet the sum can still pass longest, as with a minutes value near
    // longest.
    if (seconds > longest) return refuse("too long");
    return seconds;
}

// Worked cases: "1h30min" is 3600 + 1800 = 5400, and "0s" is 0, like "0". "20" lacks a unit, "30m"
// has no known unit, and "1h1h" and "1min1h" break the largest-first order, so all four are
// refused.
std::expected<std::uint64_t, std::string> duration_seconds(std::string_view text) {
    const auto refuse = [&]() {
        return std::unexpected(quoted(text) + " is no duration: write whole numbers with units d, h, min, s, "
                                              "largest first, such as 20min or 1h30min");
    };
    // Returns before the unit loop, which would refuse a number without a unit.
    if (text == "0") return 0;
    static constexpr struct {
        std::string_view unit;
        std::uint64_t seconds;
    } units[] = {{"d", day}, {"h", hour}, {"min", minute}, {"s", 1}};
    std::uint64_t total = 0;
    std::size_t next_unit = 0;  // units must come largest first, each once
    std::string_view rest = text;
    if (rest.empty()) return refuse();
    while (!rest.empty()) {
        const std::size_t digits = rest.find_first_not_of("0123456789");
        // 0 means the text does not start with a digit; npos means a number with no unit after it.
        if (digits == 0 || digits == std::string_view::npos) return refuse();
        auto value = whole_number(rest.substr(0, digits));
        if (!value) return refuse();
        rest.remove_prefix(digits);
        bool found = false;
        // The search starts at next_unit, so units may be skipped, as in "1d30s", but not repeated
        // or reordered.
        for (std::size_t u = next_unit; u < std::size(units) && !found; ++u) {
            // "min" before "m..." words; no unit is a prefix of a later one.
            if (rest.starts_with(units[u].unit)) {
                total += *value * units[u].seconds;
                rest.remove_prefix(units[u].unit.size());
                next_unit = u + 1;
                found = true;
            }
        }
        // total is checked after each component. Since total is at most longest before each
        // addition, and a value at most longest times a day stays small, the sum cannot overflow.
        if (!found || total > longest) return refuse();
    }
    return total;
}

std::expected<std::uint64_t, std::string> castep_run_time(const RunSettings& settings) {
    auto wall = slurm_time_seconds(settings.time);
    if (!wall) return std::unexpected(std::move(wall.error()));
    auto margin = duration_seconds(settings.checkpoint_margin);
    if (!margin) return std::unexpected(std::move(margin.error()));
    // With time "24:00:00" (86400) and margin "20min" (1200), RUN_TIME is 85200. A margin of
    // exactly the wall time less 60 passes, leaving one minute.
    if (*margin + minute > *wall) {
        return std::unexpected("the checkpoint margin " + quoted(settings.checkpoint_margin) +
                               " leaves CASTEP less than a minute of the wall time " + quoted(settings.time));
    }
    return *wall - *margin;
}

std::vector<RunSettingsProblem> run_settings_problems(const RunSettings& settings) {
    std::vector<RunSettingsProblem> problems;
    const auto add = [&](std::string_view key, std::string what) {
        problems.push_back({std::string(key), std::move(what)});
    };
    const auto name = [&](std::string_view key, const std::string& value) {
        if (has_blank_or_control(value)) add(key, quoted(value) + " holds a blank or a control character");
    };
    // A launch line of spaces only counts as empty. A tab in it is reported as a control character
    // instead.
    if (settings.launch.find_first_not_of(' ') == std::string::npos) {
        add("launch", "the launch line is empty: give the command that runs CASTEP, such as \"srun castep.mpi\"");
    } else if (has_control(settings.launch)) {
        add("launch", "the launch line must be one line without control characters");
    }
    if (settings.nodes == 0) add("nodes", "at least 1");
    if (settings.ntasks_per_node == 0) add("ntasks_per_node", "at least 1");
    // wall is parsed once here, and the margin's run-time check below needs it to have read.
    const auto wall = slurm_time_seconds(settings.time);
    if (!wall) add("time", wall.error());
    name("partition", settings.partition);
    name("account", settings.account);
    if (settings.max_running == 0) add("max_running", "at least 1");
    if (auto margin = duration_seconds(settings.checkpoint_margin); !margin) {
        add("checkpoint_margin", std::move(margin.error()));
    } else if (wall) {
        if (auto run_time = castep_run_time(settings); !run_time) add("checkpoint_margin", std::move(run_time.error()));
    }
    for (const auto& option : settings.sbatch) {
        // An empty option fails starts_with and is refused too.
        if (!option.starts_with('-')) {
            add("sbatch", quoted(option) + " is no sbatch option: options begin with '-', such as \"--qos=standard\"");
        } else if (has_control(option)) {
            add("sbatch", "an sbatch option must be one line without control characters");
        }
    }
    // The default of 1001 lets one script run indices 1 to 1000.
    if (settings.max_array_size < 2) add("max_array_size", "at least 2 (array indices stay below it, from 1)");
    return problems;
}

}  // namespace seeding
