#pragma once
// The fixed CASTEP settings of the tasks a seed gets: a geometry
// optimisation, and the calculations of band energies that continue from it
// (a density of states on the geometry's k-points, a density of states on a
// finer mesh, a band structure along a path). Only the cutoff energy and the
// total spin vary; neither is checked here.

#include <string_view>
#include <utility>
#include <vector>

#include "param/model.hpp"

namespace param {

// The text of every template's COMMENT.
inline constexpr std::string_view template_comment = "CASTEP calculation from castep-prep";

// TASK GeometryOptimization with the geometry-optimisation group.
[[nodiscard]] CastepParam geom_opt_param_template(double cut_off_energy, double spin);

// TASK BandStructure, CONTINUATION Default and the band-structure group.
[[nodiscard]] CastepParam dos_opt_param_template(double cut_off_energy, double spin);

// The DOS template as a spectral calculation: TASK Spectral with
// SPECTRAL_TASK DOS (on the cell's SPECTRAL_KPOINT_MP_SPACING) or
// BandStructure (along the cell's SPECTRAL_KPOINT_PATH).
[[nodiscard]] CastepParam spectral_dos_param_template(double cut_off_energy, double spin);
[[nodiscard]] CastepParam spectral_bands_param_template(double cut_off_energy, double spin);

// The keywords of the document's band-structure group with the name CASTEP
// now reads them by: {"BS_XC_FUNCTIONAL", "SPECTRAL_XC_FUNCTIONAL"}, ... A
// spectral calculation is written with these names.
[[nodiscard]] std::vector<std::pair<std::string_view, std::string_view>> spectral_names(
    const CastepParam& document);

}  // namespace param
