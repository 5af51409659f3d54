#include "app/driver.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/exit_report.hpp"
#include "cell/writer.hpp"
#include "param/writer.hpp"
#include "seeding/configurator.hpp"
#include "seeding/file_system.hpp"
#include "seeding/root_folder.hpp"
#include "seeding/seed.hpp"

namespace app {

namespace {

using seeding::SeedingErrors;

std::expected<void, SeedingErrors> write_param(const seeding::Configurator& configurator, const seeding::Seed& seed,
                                               bool geometry_optimisation, const std::string& file_name) {
    auto document = configurator.build_param_for_task(seed, geometry_optimisation);
    if (!document) return std::unexpected(std::move(document.error()));
    return seed.create_seed_file(file_name, param::to_string(*document));
}

std::expected<void, SeedingErrors> write_cell(const seeding::Seed& seed, bool geometry_optimisation,
                                              const std::string& file_name) {
    return seed.create_seed_file(file_name, cell::to_string(seed.build_cell_for_task(geometry_optimisation)));
}

// Links the table pseudopotential file of every element of the seed into its
// folder, unless something of that name is there already.
std::expected<void, SeedingErrors> link_potentials(const seeding::Seed& seed,
                                                   const std::filesystem::path& working_dir) {
    const std::filesystem::path folder = seed.seed_dir();
    for (auto element : seed.cell_doc().get_elements()) {
        const auto file = periodic_table::get_by_symbol(element).potential_file;
        const std::filesystem::path link = folder / file;
        if (seeding::fs::is_symlink(link) || seeding::fs::metadata(link)) continue;
        if (auto made = seeding::fs::symlink(working_dir / file, link); !made) {
            return std::unexpected(SeedingErrors::SoftlinkError{std::move(made.error())});
        }
    }
    return {};
}

std::expected<void, SeedingErrors> prepare_seed(const seeding::Configurator& configurator, const seeding::Seed& seed,
                                                const std::filesystem::path& working_dir) {
    // The cell files "..cell" and "...cell" have the stems "." and "..": their
    // "seed folder" would be the working folder or its parent, and the run
    // would overwrite the input file or write outside the working folder.
    const std::string name = seed.seed_name();
    if (name == "." || name == "..") {
        return std::unexpected(SeedingErrors::CreateSeedDir{
            support::IoError::custom("the seed name `" + name + "` does not name a folder of its own")});
    }
    const std::filesystem::path folder = seed.seed_dir();
    if (!seeding::fs::metadata(folder)) {
        if (auto made = seeding::fs::create_dir(folder); !made) {
            return std::unexpected(SeedingErrors::CreateSeedDir{std::move(made.error())});
        }
    }
    if (auto r = write_param(configurator, seed, true, name + ".param"); !r) return r;
    if (auto r = write_param(configurator, seed, false, name + "_DOS.param"); !r) return r;
    if (auto r = write_cell(seed, true, name + ".cell"); !r) return r;
    if (auto r = write_cell(seed, false, name + "_DOS.cell"); !r) return r;
    return link_potentials(seed, working_dir);
}

std::expected<void, SeedingErrors> prepare_all(const std::filesystem::path& working_dir) {
    const seeding::RootFolder root(working_dir);
    const seeding::Configurator configurator(working_dir, true);

    if (auto fetched = root.fetch_potential_files(working_dir); !fetched) return fetched;

    auto paths = root.get_cell_paths();
    if (!paths) return std::unexpected(std::move(paths.error()));
    std::vector<seeding::Seed> seeds;
    seeds.reserve(paths->size());
    for (auto& path : *paths) {
        auto seed = seeding::Seed::from_cell_path(std::move(path));
        if (!seed) return std::unexpected(std::move(seed.error()));
        seeds.push_back(std::move(*seed));
    }

    for (const auto& seed : seeds) {
        if (auto prepared = prepare_seed(configurator, seed, working_dir); !prepared) return prepared;
    }
    return {};
}

int fail(const support::Error& error) {
    const std::string report = render_exit_report(error);
    std::fwrite(report.data(), 1, report.size(), stderr);
    return 1;
}

}  // namespace

int run() {
    auto working_dir = seeding::fs::current_dir();
    if (!working_dir) return fail(working_dir.error());
    if (auto done = prepare_all(*working_dir); !done) return fail(done.error());
    // A success line that cannot be written is not reported as success.
    if (std::fputs("Successfully created seed files for castep\n", stdout) < 0 || std::fflush(stdout) != 0) {
        return fail(support::IoError::from_errno(errno));
    }
    return 0;
}

}  // namespace app
