/*
 * Gives builder errors their message and debug text, and runs the basis-set builder's consistency
 * rules before its settings are copied field by field into a BasisSet.
 */
#include "param/builder.hpp"

#include "support/text.hpp"

namespace param {

namespace detail {

std::string BuilderErrorBase::message() const {
    switch (kind_) {
        case Kind::UninitializedField: return "`" + text_ + "` must be initialized";
        case Kind::ValidationError: return text_;
    }
    // Reached only if kind_ holds a value outside the two enumerators.
    return text_;
}

std::string BuilderErrorBase::debug() const {
    std::string out = kind_ == Kind::UninitializedField ? "UninitializedField(" : "ValidationError(";
    support::append_quoted(out, text_);
    out += ')';
    return out;
}

}  // namespace detail

std::expected<BasisSet, BasisSetBuilderError> BasisSetBuilder::build() const {
    // True only when FINITE_BASIS_CORR is set to a value equal to `value`, so a setting that is
    // not set or set to absent matches nothing; a set FIXED_NPW with an unset correction therefore
    // fails the third rule.
    const auto corr_is = [this](FiniteBasisCorr value) {
        const auto* corr = finite_basis_corr.value();
        return corr != nullptr && corr->value == value;
    };
    if (corr_is(FiniteBasisCorr::Manual) && !basis_de_dloge.is_value()) {
        return std::unexpected(
            BasisSetBuilderError::validation_error("BASIS_DE_DLOGE is required when FINITE_BASIS_CORR=1"));
    }
    // Only two set values clash; setting either to absent passes.
    if (basis_precision.is_value() && cut_off_energy.is_value()) {
        return std::unexpected(
            BasisSetBuilderError::validation_error("BASIS_PRECISION and CUT_OFF_ENERGY cannot be both specified"));
    }
    if (fixed_npw.is_value() && !corr_is(FiniteBasisCorr::NoCorrection)) {
        return std::unexpected(BasisSetBuilderError::validation_error(
            "If use `FixedNPW`, `FiniteBasisCorr` must be 0 (NoCorrection)"));
    }
    return detail::build_fields<BasisSet>(*this);
}

}  // namespace param
