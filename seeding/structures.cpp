#include "seeding/structures.hpp"

#include "cell/reader/cell_reader.hpp"
#include "cell/reader/cif_reader.hpp"
#include "seeding/discovery.hpp"
#include "seeding/file_system.hpp"
#include "seeding/legacy_io.hpp"

namespace seeding {

namespace {

std::expected<cell::StructureRead, support::Error> parse(StructureFormat format, std::string_view text,
                                                         const std::string& file_name) {
    switch (format) {
        case StructureFormat::Cif: return cell::read_cif_structure(text, file_name);
        case StructureFormat::Cell: break;
    }
    return cell::read_cell(text);
}

}  // namespace

std::expected<cell::StructureRead, support::Error> read_structure(const std::filesystem::path& root,
                                                                  const std::string& file_name, bool known_regular) {
    const auto format = structure_format(file_name);
    auto text = fs::read_to_string(root / file_name, known_regular);
    if (!text) return std::unexpected(from_io(text.error(), "cannot read").in_file(file_name));
    auto read = parse(format.value_or(StructureFormat::Cell), *text, file_name);
    if (!read) return std::unexpected(std::move(read.error()).in_file(file_name));
    return read;
}

}  // namespace seeding
