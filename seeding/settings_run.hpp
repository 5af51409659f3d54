#pragma once
// Reading the settings' [run] table: how the study runs on a SLURM cluster.

#include <functional>
#include <string>

#include "seeding/run_settings.hpp"
#include "seeding/toml_tree.hpp"

namespace seeding {

// The keys of [run], in the order --init lists them.
[[nodiscard]] std::span<const std::string_view> run_keys();

// Reads [run] over the defaults of RunSettings. Every mistake goes to `fail`
// at its place: a value of the wrong kind, an unknown key, and each problem
// run_settings_problems finds (at the key it names, or at the table when the
// key is not given).
[[nodiscard]] RunSettings read_run_settings(const TomlValue& table,
                                            const std::function<void(TomlPlace, std::string)>& fail);

}  // namespace seeding
