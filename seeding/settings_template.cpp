// The settings file `castep-prep --init` writes, and its writing.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "cell/band_path.hpp"
#include "param/templates.hpp"
#include "periodic_table/element.hpp"
#include "seeding/temporaries.hpp"
#include "support/file_system.hpp"
#include "seeding/settings.hpp"
#include "support/number_text.hpp"

namespace seeding {

namespace {

// The column at which the explanations start.
constexpr std::size_t explanation_column = 32;

// `line`, padded to the explanation column, "# " and `what`.
void append_explained(std::string& out, std::string_view line, std::string_view what) {
    out += line;
    out.append(line.size() < explanation_column ? explanation_column - line.size() : 1, ' ');
    out += "# ";
    out += what;
    out += '\n';
}

// One commented-out "key = value" line with its explanation.
void append_key(std::string& out, std::string_view key, std::string_view value, std::string_view what) {
    std::string line = "# ";
    line += key;
    line += " = ";
    line += value;
    append_explained(out, line, what);
}

std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out += text;
    out += '"';
    return out;
}

std::string number(double value) { return support::shortest(value); }

std::string whole(std::uint64_t value) {
    std::string out;
    support::append_unsigned(out, value);
    return out;
}

}  // namespace

std::string settings_template() {
    const CutoffSettings cutoff;
    const auto& iron = periodic_table::get_by_symbol(periodic_table::ElementSymbol::Fe);
    const param::CastepParam geometry = param::geom_opt_param_template(0.0, 0.0);
    const param::CastepParam dos = param::dos_opt_param_template(0.0, 0.0);

    std::string out;
    out += "## Settings of castep-prep for the structures of this folder. Every key is\n"
           "## optional: remove the \"# \" in front of a table line and of a key to set\n"
           "## it. The values shown are what a run uses when the key is not set.\n"
           "## The structure files win over [elements]; a task's own tables\n"
           "## ([param.dos], [cell.dos], ...) win over [param] and [cell], which win\n"
           "## over the values castep-prep computes and its task templates.\n"
           "\n"
           "# [tasks]\n";
    const TaskSettings tasks;
    append_key(out, "dos", quoted(dos_mesh_words[static_cast<std::size_t>(tasks.dos)]),
               "S_DOS on the geometry's k-points; \"fine\": on dos_spacing");
    append_key(out, "bands", tasks.bands ? "true" : "false", "true: a band structure along a path, S_BS");
    out += "\n# [kpoints]\n";
    append_key(out, "spacing", number(default_kpoint_spacing), "KPOINT_MP_SPACING of every task, 1/Å");
    append_key(out, "dos_path_spacing", number(default_dos_path_spacing),
               "BS_KPOINT_PATH_SPACING of the DOS task on the SCF mesh, 1/Å");
    append_key(out, "dos_spacing", number(default_dos_spacing), "SPECTRAL_KPOINT_MP_SPACING of the fine DOS, 1/Å");
    append_key(out, "bands_path_spacing", number(default_bands_path_spacing),
               "SPECTRAL_KPOINT_PATH_SPACING of S_BS, 1/Å");
    append_key(out, "symprec", number(cell::DEFAULT_SYMPREC), "Å; symmetry tolerance of the band path");
    out += "\n# [cutoff]\n";
    append_key(out, "level", quoted(level_word(cutoff.level)),
               "hint: coarse, medium, fine, precise (1.2 x fine), extreme (1.6 x fine)");
    append_key(out, "margin", number(cutoff.margin_ppm / 1e6), "fraction added to the hint before rounding");
    append_key(out, "round_to", whole(cutoff.round_to), "eV; the cutoff is rounded up to a multiple of this");
    append_key(out, "minimum", whole(cutoff.minimum), "eV; the cutoff is never below this");
    append_key(out, "energy", whole(cutoff.energy), "eV; above 0, the cutoff of every structure (no hints read)");
    append_key(out, "common", cutoff.common ? "true" : "false",
               "true: one cutoff for the whole study, the largest of all structures");
    out += '\n';
    append_explained(out, "# [param]", "any .param keyword, for every task; for example:");
    append_key(out, "xc_functional", quoted(param::to_string(geometry.xc_correlation->xc_functional->value)),
               "the band-structure functional follows it unless set");
    append_key(out, "spin_polarised", "true", "false: no spins in the cells, SPIN : 0");
    out += '\n';
    append_explained(out, "# [param.geometry]", ".param keywords of the geometry optimisation only");
    append_key(out, "geom_max_iter", whole(geometry.geom_opt->geom_max_iter->value), "for example");
    out += '\n';
    append_explained(out, "# [param.dos]", ".param keywords of the DOS task only");
    append_key(out, "bs_write_eigenvalues", dos.band_structure->bs_write_eigenvalues->value ? "true" : "false",
               "for example");
    out += '\n';
    append_explained(out, "# [param.bands]", ".param keywords of the band-structure task only");
    append_key(out, "spectral_write_eigenvalues", dos.band_structure->bs_write_eigenvalues->value ? "true" : "false",
               "for example");
    out += '\n';
    append_explained(out, "# [cell]", ".cell keywords (not the structure) for every task's cell; for example:");
    append_key(out, "fix_all_cell", "true", "false: a variable-cell relaxation");
    append_key(out, "fix_com", "false", "true: the centre of mass stays where it is");
    append_key(out, "symmetry_generate", "false", "true: CASTEP finds the symmetry (SYMMETRY_GENERATE)");
    append_key(out, "snap_to_symmetry", "false", "true: the ions are moved onto it (SNAP_TO_SYMMETRY)");
    append_key(out, "keep", "[]", "sections of the structure files carried over as they are");
    out += "## more: symmetry_tol = \"0.01 ang\", kpoint_mp_offset = [0.25, 0.25, 0.25], blocks as arrays of\n"
           "## rows: external_pressure = [[10, 0, 0], [10, 0], [10]]; keep = [\"HUBBARD_U\", \"CELL_CONSTRAINTS\"]\n";
    out += '\n';
    append_explained(out, "# [cell.geometry]", ".cell keywords of the geometry optimisation's cell only");
    append_explained(out, "# [cell.dos]", ".cell keywords of the DOS task's cell only");
    append_explained(out, "# [cell.bands]", ".cell keywords of the band-structure task's cell only");
    out += '\n';
    append_explained(out, "# [elements.Fe]", "per element; a labelled species as [elements.\"Fe:1\"]");
    append_key(out, "spin", whole(iron.spin), "initial spin of each ion (a SPIN= in the structure wins)");
    append_key(out, "potential", quoted(iron.potential_file), "a file, a library name or an on-the-fly string");
    append_key(out, "mass", number(iron.mass), "atomic mass units");
    append_key(out, "lcao_states", whole(iron.lcao_states), "LCAO states for the population analysis");
    append_key(out, "hubbard_u", "{}", "U in eV by orbital, { d = 6.0 }: a HUBBARD_U row");
    return out;
}

std::expected<void, support::Error> write_settings_template(const std::filesystem::path& folder) {
    const std::string name(settings_file_name);
    const auto failed = [&name](support::Error error, std::string what) {
        if (error.what.empty()) error.what = std::move(what);
        return std::unexpected(std::move(error).in_file(name));
    };
    const auto taken = [&name] {
        return std::unexpected(support::Error{name, 0, 0, "already exists; it is left as it is", 0});
    };
    auto dir = support::fs::Dir::open_no_follow(folder);
    if (!dir) return failed(std::move(dir.error()), "cannot open the working folder");
    auto kind = dir->entry_kind(name);
    if (!kind) return failed(std::move(kind.error()), "cannot look at");
    if (*kind != support::fs::EntryKind::None) return taken();
    // The whole file is written in the run's temporary folder, then given its
    // name with link(2), which, unlike rename(2), fails when the name has been
    // taken meanwhile, by anything (a link to nothing included).
    auto staging = TemporaryFolder::create(*dir);
    if (!staging) return failed(std::move(staging.error()), "cannot write");
    const std::string entry = staging->next_entry_name();
    auto written = staging->dir().write_new_file(entry, settings_template());
    int link_error = 0;
    if (written && ::linkat(staging->dir().fd(), entry.c_str(), dir->fd(), name.c_str(), 0) != 0) link_error = errno;
    static_cast<void>(staging->remove(*dir));
    if (!written) return failed(std::move(written.error()), "cannot write");
    if (link_error == EEXIST) return taken();
    if (link_error != 0) return std::unexpected(support::Error{name, 0, 0, "cannot write", link_error});
    return {};
}

}  // namespace seeding
