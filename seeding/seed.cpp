#include "seeding/seed.hpp"

#include "cell/reader/cell_parser.hpp"
#include "seeding/file_system.hpp"
#include "seeding/task_cell.hpp"

namespace seeding {

std::expected<cell::CellDocument, SeedingErrors> parse_cell_doc_from_path(const std::filesystem::path& path) {
    auto text = fs::read_to_string(path);
    if (!text) return std::unexpected(SeedingErrors::ReadToString{std::move(text.error())});
    cell::CellParser parser(*text);
    auto document = parser.parse();
    if (!document) return std::unexpected(SeedingErrors::CellParseError{document.error()});
    return std::move(*document);
}

std::string SeedFolder::seed_name() const { return cell_path().stem().string(); }

std::filesystem::path SeedFolder::seed_dir() const { return cell_path().parent_path() / cell_path().stem(); }

std::expected<void, SeedingErrors> SeedFolder::create_seed_file(const std::string& file_name,
                                                                const std::string& content) const {
    if (auto written = fs::write_file(seed_dir() / file_name, content); !written) {
        return std::unexpected(SeedingErrors::WriteError{std::move(written.error())});
    }
    return {};
}

cell::CellDocument CellBuilding::build_cell_for_task(bool geometry_optimisation) const {
    return seeding::build_cell_for_task(cell_doc(), geometry_optimisation);
}

std::expected<Seed, SeedingErrors> Seed::from_cell_path(std::filesystem::path cell_path) {
    auto document = parse_cell_doc_from_path(cell_path);
    if (!document) return std::unexpected(std::move(document.error()));
    return Seed(std::move(*document), std::move(cell_path));
}

}  // namespace seeding
