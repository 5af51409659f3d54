#pragma once
// Writing seed folders so that nothing is written outside the working folder
// or through a link, and no file is seen half-written under its final name.
// A seed folder that does not exist yet is built whole under a temporary name
// in the working folder and renamed into place; in one that exists, every
// file is written under a temporary name and renamed over its final name.

#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "seeding/errors.hpp"
#include "seeding/file_system.hpp"
#include "seeding/seed_content.hpp"

namespace seeding {

class SeedWriter {
public:
    // Opens the working folder (which must not be a link itself).
    [[nodiscard]] static std::expected<SeedWriter, SeedingErrors> open(const std::filesystem::path& root);

    // Removes the temporary folders of killed runs among `names` (those of a
    // run still going are left alone).
    void remove_stale_temporaries(const std::vector<std::string>& names);

    // Writes the seed folder. `folder_exists` is what the checks saw; a folder
    // that has come or gone since is handled as it now is. Errors carry the
    // seed folder, file or link as their place.
    [[nodiscard]] std::expected<void, SeedingErrors> write(const SeedContent& content, bool folder_exists);

private:
    SeedWriter(fs::Dir root, std::filesystem::path path) : root_(std::move(root)), root_path_(std::move(path)) {}

    std::expected<void, SeedingErrors> write_new(const SeedContent& content);
    std::expected<void, SeedingErrors> write_existing(const SeedContent& content);
    // Moves what a temporary folder holds into the seed folder that another
    // run has made in the meantime, then removes the temporary folder.
    std::expected<void, SeedingErrors> merge_into_existing(const SeedContent& content, const std::string& temporary);
    std::expected<fs::Dir, SeedingErrors> open_seed_folder(const std::string& seed);
    // Links `name` in `folder` unless something is there already; a link
    // whose target cannot be reached is replaced.
    std::expected<void, SeedingErrors> place_link(fs::Dir& folder, const std::string& seed, const std::string& name,
                                                  fs::Dir* from_temporary);

    fs::Dir root_;
    std::filesystem::path root_path_;
};

}  // namespace seeding
