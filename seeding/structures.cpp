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

Fingerprint fingerprint_of(std::string_view bytes) {
    // FNV-1a over 64 bits, then a final mix so that nearby texts spread.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    hash ^= hash >> 33U;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33U;
    return hash ^ bytes.size();
}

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
    return StructureFile{std::move(*read), fingerprint_of(*text)};
}

}  // namespace seeding
