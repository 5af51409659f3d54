#pragma once
// The fixed CASTEP settings every seed gets: a base shared by both tasks, a
// geometry optimisation and a follow-up density-of-states (band-structure)
// calculation. Only the cutoff energy and the total spin vary; neither is
// validated here.

#include <expected>
#include <string_view>

#include "param/builder.hpp"
#include "param/model.hpp"
#include "support/error.hpp"

namespace param {

// The base settings: basis set, electronic, electronic minimisation, density
// mixing, population analysis and exchange-correlation groups.
[[nodiscard]] CastepParamBuilder param_template(double cut_off_energy, double spin);

// The base settings, the shared general settings with TASK GeometryOptimization,
// and the geometry-optimisation group.
[[nodiscard]] std::expected<CastepParam, CastepParamBuilderError> geom_opt_param_template(double cut_off_energy,
                                                                                          double spin);

// The base settings, the shared general settings with TASK BandStructure and
// CONTINUATION Default, and the band-structure group.
[[nodiscard]] std::expected<CastepParam, CastepParamBuilderError> dos_opt_param_template(double cut_off_energy,
                                                                                         double spin);

namespace detail {

// A group of a template failed to build, which the fixed values rule out:
// prints `what`, ": " and the error's debug form to standard error, then aborts.
[[noreturn]] void template_build_failed(std::string_view what, const support::LegacyError& error);

}  // namespace detail

}  // namespace param
