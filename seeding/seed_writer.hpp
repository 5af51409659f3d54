#pragma once
// Writing seed folders so that nothing is written outside the working folder
// or through a link, nothing of the user's is deleted or overwritten, and no
// file is seen half-written under its final name. Everything is first made
// whole in the run's temporary folder (see temporaries.hpp) and renamed into
// place: a new seed folder as a whole, a file of an existing seed folder one
// by one, over its old self.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "seeding/seed_content.hpp"
#include "seeding/temporaries.hpp"
#include "support/error.hpp"
#include "support/file_system.hpp"

namespace seeding {

class SeedWriter {
public:
    // Opens the working folder (which must not be a link itself).
    [[nodiscard]] static std::expected<SeedWriter, support::Error> open(const std::filesystem::path& root);

    SeedWriter(SeedWriter&&) noexcept = default;
    SeedWriter& operator=(SeedWriter&&) = delete;
    SeedWriter(const SeedWriter&) = delete;
    SeedWriter& operator=(const SeedWriter&) = delete;
    // Removes the run's temporary folder.
    ~SeedWriter();

    // Removes the stale temporary folders among `names` (see
    // remove_stale_temporaries).
    void remove_stale_temporaries(const std::vector<std::string>& names);

    // Writes the seed folder. `folder_exists` is what the checks saw; a folder
    // that has come or gone since is handled as it now is. In an existing
    // folder every entry in the way (see seed_slots.hpp) is refused before
    // anything is written to it; a link whose text differs is replaced, one
    // with the same text kept. Errors name the seed folder, file or link.
    [[nodiscard]] std::expected<void, support::Error> write(const SeedContent& content, bool folder_exists);

private:
    explicit SeedWriter(support::fs::Dir root) : root_(std::move(root)) {}

    // The run's temporary folder, made on first use; errors are placed at `seed`.
    std::expected<TemporaryFolder*, support::Error> staging_folder(const std::string& seed);
    std::expected<void, support::Error> write_new(const SeedContent& content);
    std::expected<void, support::Error> write_existing(const SeedContent& content);
    // Finishes the seed folder another run made while this one built it in
    // the temporary folder's entry `built`; removes `built`.
    std::expected<void, support::Error> merge_into_existing(const SeedContent& content, const std::string& built);
    std::expected<support::fs::Dir, support::Error> open_seed_folder(const std::string& seed);
    // With the existing folder locked: refuses what is in the way, then puts
    // the files (moved from `built` in the temporary folder when given,
    // else written anew) and the links in place.
    std::expected<void, support::Error> fill_existing(support::fs::Dir& folder, const SeedContent& content,
                                                      const std::string* built);
    std::expected<void, support::Error> place_link(support::fs::Dir& folder, const std::string& seed,
                                                   const SeedLink& link);

    support::fs::Dir root_;
    std::optional<TemporaryFolder> temporary_;
};

}  // namespace seeding
