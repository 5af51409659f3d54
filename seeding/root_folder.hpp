#pragma once
// Work on the whole root folder: finding its .cell files, the elements they
// contain, and the pseudopotential files they need.

#include <expected>
#include <filesystem>
#include <set>
#include <vector>

#include "periodic_table/element.hpp"
#include "seeding/errors.hpp"

namespace seeding {

// Operations on a root folder; the implementer supplies the folder's path.
class RootJobs {
public:
    virtual ~RootJobs() = default;
    [[nodiscard]] virtual const std::filesystem::path& root_dir() const = 0;

    // The entries of the root folder whose names end in ".cell" (any kind of
    // entry, hidden names included, names that are not UTF-8 excluded), in
    // ascending byte order of their names. The root path is taken literally.
    [[nodiscard]] std::expected<std::vector<std::filesystem::path>, SeedingErrors> get_cell_paths() const;

    // Every element that occurs in the positions of any cell file.
    [[nodiscard]] std::expected<std::set<periodic_table::ElementSymbol>, SeedingErrors> get_all_elements() const;

    // Parses every cell file and makes sure every pseudopotential file they
    // need exists in the root folder, copying a missing one from
    // `potentials_dir`. A cell file with a SPECIES_POT block needs the files
    // named there; one without needs the table files of every element of
    // every cell file of the folder.
    [[nodiscard]] std::expected<void, SeedingErrors> fetch_potential_files(
        const std::filesystem::path& potentials_dir) const;

protected:
    RootJobs() = default;
    RootJobs(const RootJobs&) = default;
    RootJobs& operator=(const RootJobs&) = default;
};

class RootFolder final : public RootJobs {
public:
    explicit RootFolder(std::filesystem::path root) : root_dir_(std::move(root)) {}
    [[nodiscard]] const std::filesystem::path& root_dir() const override { return root_dir_; }

private:
    std::filesystem::path root_dir_;
};

}  // namespace seeding
