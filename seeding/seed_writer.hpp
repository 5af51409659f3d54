#pragma once
// Writing seed folders so that nothing is written outside the working folder
// or through a link, nothing of the user's is deleted or overwritten, no file
// is seen half-written under its final name, and a seed folder holds either
// its old set of files or its new one, never a mix.
//
// A new seed folder is made whole in the run's temporary folder (see
// temporaries.hpp) and renamed into place. In an existing one, every file
// that changes is first written whole in the temporary folder; only when all
// are written are they renamed over the old ones, which are kept under a
// second name until the switch is done, so that a failure part-way puts the
// old ones back. A file whose bytes would not change is not written at all.
// The folder's record of what the tool wrote (seed_record.hpp) is written
// last.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "seeding/seed_content.hpp"
#include "seeding/seed_slots.hpp"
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

    // Writes the seed folder. `existing` is the folder as the checks found it,
    // nothing when there was none; a folder that has come since is refused,
    // and one whose entries changed since is refused before anything in it
    // changes. Errors name the seed folder, file or link.
    [[nodiscard]] std::expected<void, support::Error> write(const SeedContent& content,
                                                            const SeedFolderState* existing);

private:
    SeedWriter(support::fs::Dir root, std::filesystem::path path) : root_(std::move(root)), path_(std::move(path)) {}

    // The run's temporary folder, made on first use; errors are placed at `seed`.
    std::expected<TemporaryFolder*, support::Error> staging_folder(const std::string& seed);
    std::expected<void, support::Error> write_new(const SeedContent& content);
    std::expected<void, support::Error> write_existing(const SeedContent& content, const SeedFolderState& found);
    std::expected<support::fs::Dir, support::Error> open_seed_folder(const std::string& seed);
    std::expected<void, support::Error> place_link(support::fs::Dir& folder, const std::string& seed,
                                                   const SeedLink& link);

    support::fs::Dir root_;
    std::filesystem::path path_;  // of the working folder
    std::optional<TemporaryFolder> temporary_;
};

}  // namespace seeding
