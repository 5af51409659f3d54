#pragma once
// One seed of the run: a parsed cell document and the path of its cell file,
// with the operations on its output folder.

#include <expected>
#include <filesystem>
#include <string>

#include "cell/model.hpp"
#include "seeding/errors.hpp"

namespace seeding {

// Reads one cell file as UTF-8 text and parses it.
[[nodiscard]] std::expected<cell::CellDocument, SeedingErrors> parse_cell_doc_from_path(
    const std::filesystem::path& path);

// Operations on a seed's output folder; the implementer supplies the path of
// the seed's cell file, which must have a parent folder and a UTF-8 stem
// (as every path from `get_cell_paths` does).
class SeedFolder {
public:
    virtual ~SeedFolder() = default;
    [[nodiscard]] virtual const std::filesystem::path& cell_path() const = 0;

    // The stem of the cell file: NaCl for NaCl.cell, a.b for a.b.cell.
    [[nodiscard]] std::string seed_name() const;
    // The folder named after the stem, beside the cell file.
    [[nodiscard]] std::filesystem::path seed_dir() const;
    // Writes `content` as the whole content of `file_name` in the seed folder,
    // which must exist already.
    [[nodiscard]] std::expected<void, SeedingErrors> create_seed_file(const std::string& file_name,
                                                                      const std::string& content) const;

protected:
    SeedFolder() = default;
    SeedFolder(const SeedFolder&) = default;
    SeedFolder& operator=(const SeedFolder&) = default;
};

// The two task cell documents of a seed; the implementer supplies the seed's
// parsed document.
class CellBuilding {
public:
    virtual ~CellBuilding() = default;
    [[nodiscard]] virtual const cell::CellDocument& cell_doc() const = 0;

    // true: the geometry-optimisation document; false: the DOS document.
    [[nodiscard]] cell::CellDocument build_cell_for_task(bool geometry_optimisation) const;

protected:
    CellBuilding() = default;
    CellBuilding(const CellBuilding&) = default;
    CellBuilding& operator=(const CellBuilding&) = default;
};

class Seed final : public SeedFolder, public CellBuilding {
public:
    Seed(cell::CellDocument document, std::filesystem::path path)
        : cell_doc_(std::move(document)), cell_path_(std::move(path)) {}

    [[nodiscard]] static std::expected<Seed, SeedingErrors> from_cell_path(std::filesystem::path cell_path);

    [[nodiscard]] const cell::CellDocument& cell_doc() const override { return cell_doc_; }
    [[nodiscard]] const std::filesystem::path& cell_path() const override { return cell_path_; }

private:
    cell::CellDocument cell_doc_;
    std::filesystem::path cell_path_;
};

}  // namespace seeding
