#pragma once
// The tables of a study's jobs, rendered in memory: jobs/manifest.tsv, which
// gives every seed its array index; jobs/status.tsv and the status table
// `castep-prep status` prints.
//
// Both files are tab-separated with a header line. A field writes a tab, a
// line feed, a carriage return and a backslash as \t, \n, \r and \\, so that
// every seed is one line whatever its name holds; the job scripts read the
// manifest back with tsv_unescape_awk_function().

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seeding/cutoffs.hpp"
#include "seeding/run_state.hpp"

namespace seeding {

struct ManifestRow {
    std::string seed;
    std::string structure_file;
    std::size_t atoms = 0;
    // Nothing: CASTEP chooses the cutoff from BASIS_PRECISION.
    std::optional<std::uint64_t> cutoff_ev;
    // Nothing with a cutoff: the settings' fixed energy set it.
    std::optional<CutoffOrigin> cutoff_origin;
    double total_spin = 0;
    std::vector<std::string> tasks;  // in run order: "geometry", "dos"
    std::string structure_sha256;
};

// The manifest's header line: index, seed, structure, atoms, cutoff_ev,
// cutoff_from, total_spin, tasks, structure_sha256, settings_sha256.
[[nodiscard]] std::string_view manifest_header();

// Appends the manifest line of the seed with array index `index` (from 1).
// cutoff_from is "structure/species/potential" (the first two hold no '/'),
// "settings" for a fixed energy and "-" with no cutoff, as cutoff_ev is then;
// tasks are joined by ','; `settings_sha256` is "-" when empty (no settings
// file). The total spin is written in its shortest exact form.
void append_manifest_row(std::string& out, std::size_t index, const ManifestRow& row,
                         std::string_view settings_sha256);

// The whole manifest: the header, then one line per row, index 1 first.
[[nodiscard]] std::string render_manifest(const std::vector<ManifestRow>& rows, std::string_view settings_sha256);

// The state of the seed of array index position + 1.
struct StatusRow {
    std::string seed;
    SeedState state;
};

// jobs/status.tsv: index, seed, state, task, message.
[[nodiscard]] std::string render_status_tsv(const std::vector<StatusRow>& rows);

// The table `status` prints: seed, state and the deciding task's last message
// in aligned columns (seed names with control characters shown with '?'),
// then the counts line.
[[nodiscard]] std::string render_status_table(const std::vector<StatusRow>& rows);

// "6 seeds: 4 done, 1 checkpointed, 1 failed" (the states present, in the
// order of run_states), with a line feed.
[[nodiscard]] std::string render_state_counts(const std::vector<StatusRow>& rows);

// Appends `field` with tab, line feed, carriage return and backslash escaped.
void append_tsv_field(std::string& out, std::string_view field);

// An awk function unescape(s) that undoes append_tsv_field.
[[nodiscard]] std::string_view tsv_unescape_awk_function();

}  // namespace seeding
