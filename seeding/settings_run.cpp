/*
 * Reads the [run] table into RunSettings, checking each value's kind and range as it goes. Every
 * mistake goes to the caller's `fail` with its place, rather than into a report kept here.
 * Strings, counts and the sbatch array each have a small checker, and an unknown key is reported
 * at the key with a near-miss suggestion. After all entries are read, run_settings_problems checks
 * the settings as a whole. Each problem is placed at its key's value when the table has that key,
 * else at the table.
 */
#include "seeding/settings_run.hpp"

#include <array>
#include <cstdint>

#include "param/keyword_values.hpp"
#include "seeding/settings_check.hpp"
#include "support/near_miss.hpp"

namespace seeding {

using settings_check::as_text;

namespace {

// Must list every key the loop below accepts. It is also the list shown in unknown-key errors and
// returned by run_keys.
constexpr std::array<std::string_view, 10> keys = {"launch",  "nodes",      "ntasks_per_node",   "time",
                                                   "partition", "account", "max_running",       "checkpoint_margin",
                                                   "sbatch",  "max_array_size"};

// The largest count a key takes: far above any cluster's, and within what
// SLURM's own options take.
constexpr std::uint64_t largest_count = 1'000'000;

using Kind = TomlValue::Kind;

}  // namespace

std::span<const std::string_view> run_keys() { return keys; }

RunSettings read_run_settings(const TomlValue& table, const std::function<void(TomlPlace, std::string)>& fail) {
    RunSettings run;
    const auto refuse = [&](const TomlEntry& entry, std::string_view expected) {
        fail(entry.value.place,
             "[run] " + entry.key + ": expected " + std::string(expected) + ", found " + shown_value(entry.value));
    };
    // Only integer and float kinds count. The refusal text knows just the lower bounds 1 and 2
    // used below, and writes the upper bound as 1000000 to match largest_count. For example, nodes
    // = 0 is refused as "a whole number from 1 to 1000000".
    const auto count = [&](const TomlEntry& entry, std::uint32_t& target, std::uint64_t least) {
        const bool numeric = entry.value.kind == Kind::Integer || entry.value.kind == Kind::Real;
        const auto number = param::unsigned_value(entry.value.scalar, largest_count);
        if (numeric && number && *number >= least) {
            // The number is at most largest_count, so it fits in 32 bits.
            target = static_cast<std::uint32_t>(*number);
        } else {
            std::string expected = "a whole number from ";
            expected += least == 1 ? "1" : "2";
            expected += " to 1000000";
            refuse(entry, expected);
        }
    };
    const auto text = [&](const TomlEntry& entry, std::string& target) {
        if (const std::string* value = as_text(entry.value)) {
            target = *value;
        } else {
            refuse(entry, "a string");
        }
    };
    for (const TomlEntry& entry : table.entries) {
        const std::string_view key = entry.key;
        if (key == "launch") {
            text(entry, run.launch);
        } else if (key == "nodes") {
            count(entry, run.nodes, 1);
        } else if (key == "ntasks_per_node") {
            count(entry, run.ntasks_per_node, 1);
        } else if (key == "time") {
            text(entry, run.time);
        } else if (key == "partition") {
            text(entry, run.partition);
        } else if (key == "account") {
            text(entry, run.account);
        } else if (key == "max_running") {
            count(entry, run.max_running, 1);
        } else if (key == "checkpoint_margin") {
            text(entry, run.checkpoint_margin);
        } else if (key == "max_array_size") {
            count(entry, run.max_array_size, 2);
        } else if (key == "sbatch") {
            // A non-array value, or any item that is not a string, refuses the whole entry and
            // leaves run.sbatch as it was. An empty array is accepted and clears it.
            bool all_text = entry.value.kind == Kind::Array;
            for (const TomlValue& item : entry.value.items) all_text = all_text && as_text(item) != nullptr;
            if (all_text) {
                // Cleared first so that the array replaces what run.sbatch held rather than adding
                // to it.
                run.sbatch.clear();
                for (const TomlValue& item : entry.value.items) run.sbatch.push_back(*as_text(item));
            } else {
                refuse(entry, "an array of strings, such as [\"--qos=standard\"]");
            }
        } else {
            std::string what =
                "[run] " + entry.key + ": unknown key (the keys are " + settings_check::list_of(keys) + ")";
            if (const auto near = support::near_miss(key, keys)) {
                what += "; did you mean ";
                what += *near;
                what += '?';
            }
            fail(entry.key_place, std::move(what));
        }
    }
    for (const RunSettingsProblem& problem : run_settings_problems(run)) {
        TomlPlace place = table.place;
        // Scans every entry, so the last entry with the problem's key gives the place. A problem
        // whose key is not in the table stays at the table's place.
        for (const TomlEntry& entry : table.entries) {
            if (entry.key == problem.key) place = entry.value.place;
        }
        fail(place, "[run] " + problem.key + ": " + problem.what);
    }
    return run;
}

}  // namespace seeding
