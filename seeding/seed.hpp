#pragma once
// One seed of the run: a parsed cell document and the path of its structure
// file, with the names of its output folder and its two task cells.

#include <filesystem>
#include <string>

#include "cell/model.hpp"

namespace seeding {

// The names of a seed's output folder; the implementer supplies the path of
// the seed's structure file, which must have a parent folder and a UTF-8 stem.
class SeedFolder {
public:
    virtual ~SeedFolder() = default;
    [[nodiscard]] virtual const std::filesystem::path& cell_path() const = 0;

    // The stem of the structure file: NaCl for NaCl.cell, a.b for a.b.cell.
    [[nodiscard]] std::string seed_name() const;
    // The folder named after the stem, beside the structure file.
    [[nodiscard]] std::filesystem::path seed_dir() const;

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

    [[nodiscard]] const cell::CellDocument& cell_doc() const override { return cell_doc_; }
    [[nodiscard]] const std::filesystem::path& cell_path() const override { return cell_path_; }

private:
    cell::CellDocument cell_doc_;
    std::filesystem::path cell_path_;
};

}  // namespace seeding
