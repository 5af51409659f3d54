#pragma once
// The fixed CASTEP settings every seed gets: a geometry optimisation and a
// follow-up density-of-states (band-structure) calculation that continues
// from it. Only the cutoff energy and the total spin vary; neither is checked
// here.

#include "param/model.hpp"

namespace param {

// The text of every template's COMMENT.
inline constexpr std::string_view template_comment = "CASTEP calculation from castep-prep";

// TASK GeometryOptimization with the geometry-optimisation group.
[[nodiscard]] CastepParam geom_opt_param_template(double cut_off_energy, double spin);

// TASK BandStructure, CONTINUATION Default and the band-structure group.
[[nodiscard]] CastepParam dos_opt_param_template(double cut_off_energy, double spin);

}  // namespace param
