#include "seeding/structures.hpp"

#include "cell/reader/cell_reader.hpp"
#include "cell/reader/cif_reader.hpp"
#include "cell/reader/poscar_reader.hpp"
#include "cell/reader/res_reader.hpp"
#include "seeding/discovery.hpp"
#include "seeding/input_limits.hpp"
#include "support/file_system.hpp"

namespace seeding {

namespace {

std::expected<cell::StructureRead, support::Error> parse(StructureFormat format, std::string_view text,
                                                         const std::string& file_name) {
    switch (format) {
        case StructureFormat::Cif: return cell::read_cif_structure(text, file_name);
        case StructureFormat::Res: return cell::read_res(text);
        case StructureFormat::Poscar: return cell::read_poscar(text);
        case StructureFormat::Cell: break;
    }
    return cell::read_cell(text);
}

}  // namespace

std::expected<StructureFile, support::Error> read_structure(const std::filesystem::path& root,
                                                            const std::string& file_name, bool known_regular) {
    const auto format = structure_format(file_name);
    auto text = support::fs::read_to_string(root / file_name, max_structure_file_size, known_regular);
    if (!text) {
        auto error = std::move(text.error());
        error.what = error.what.empty() ? "cannot read" : "cannot read: " + error.what;
        return std::unexpected(std::move(error).in_file(file_name));
    }
    auto read = parse(format.value_or(StructureFormat::Cell), *text, file_name);
    if (!read) return std::unexpected(std::move(read.error()).in_file(file_name));
    return StructureFile{std::move(*read), support::fingerprint_of(*text)};
}

}  // namespace seeding
