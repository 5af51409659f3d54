/*
 * Wraps spglib behind plain values. Lattices are turned from the program's rows into spglib's
 * columns on the way in and back on the way out. The space-group search copies the positions into
 * a heap array and keeps the dataset in a unique_ptr that frees it. When the search fails, the
 * reason comes from spglib's error message.
 */
#include "cell/symmetry.hpp"

#include <climits>
#include <memory>

#include <spglib.h>

namespace cell {

namespace {

// spglib's lattices hold the vectors as columns.
void to_columns(const Mat3& rows, double out[3][3]) {
    // out[i][j] = rows[j][i], so column j holds vector j; out[0][1] is the x of b.
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) out[i][j] = rows[j][i];
    }
}

Mat3 from_columns(const double columns[3][3]) {
    Mat3 rows{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) rows[j][i] = columns[i][j];
    }
    return rows;
}

Mat3 copy(const double matrix[3][3]) {
    Mat3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) out[i][j] = matrix[i][j];
    }
    return out;
}

// Releases the dataset spglib allocates through spg_free_dataset on every return path.
struct FreeDataset {
    void operator()(SpglibDataset* dataset) const { spg_free_dataset(dataset); }
};

std::string spglib_reason() {
    const char* text = spg_get_error_message(spg_get_error_code());
    return text != nullptr ? text : "unknown reason";
}

}  // namespace

std::expected<SymmetryDataset, std::string> find_symmetry(const SymmetryInput& crystal, double symprec) {
    if (crystal.fractional.empty()) return std::unexpected("no atoms");
    if (crystal.fractional.size() != crystal.kinds.size()) return std::unexpected("one kind per atom is needed");
    // spglib takes the atom count as an int, so more than INT_MAX atoms are refused before the
    // cast.
    if (crystal.fractional.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected("too many atoms");
    double lattice[3][3];
    to_columns(crystal.lattice, lattice);
    const std::size_t count = crystal.fractional.size();
    // The positions are copied into the n×3 double array that spglib takes.
    const std::unique_ptr<double[][3]> positions(new double[count][3]);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < 3; ++k) positions[i][k] = crystal.fractional[i][k];
    }
    const std::unique_ptr<SpglibDataset, FreeDataset> dataset(
        spg_get_dataset(lattice, positions.get(), crystal.kinds.data(),
                        static_cast<int>(crystal.fractional.size()), symprec));
    // A null dataset, or a group number outside 1 to 230, is reported with spglib's last error
    // text.
    if (!dataset || dataset->spacegroup_number < 1 || dataset->spacegroup_number > 230) {
        return std::unexpected(spglib_reason());
    }
    SymmetryDataset out;
    out.space_group = dataset->spacegroup_number;
    out.transformation = copy(dataset->transformation_matrix);
    // std_lattice holds its vectors as columns and is turned back to rows; the transformation and
    // rotation are copied as they are.
    out.conventional = from_columns(dataset->std_lattice);
    out.rotation = copy(dataset->std_rotation_matrix);
    return out;
}

std::optional<Mat3> niggli_reduce(const Mat3& lattice, double eps) {
    double columns[3][3];
    to_columns(lattice, columns);
    // spg_niggli_reduce returns 0 on failure; otherwise it has reduced the columns in place.
    if (spg_niggli_reduce(columns, eps) == 0) return std::nullopt;
    return from_columns(columns);
}

}  // namespace cell
