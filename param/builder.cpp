#include "param/builder.hpp"

namespace param {

namespace detail {

namespace {

// The text in double quotes, with quotes, backslashes and control characters escaped.
void append_quoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\u{";
                    if (byte >= 0x10) out += hex[byte >> 4];
                    out += hex[byte & 0xf];
                    out += '}';
                } else {
                    out += c;
                }
            }
        }
    }
    out += '"';
}

}  // namespace

std::string BuilderErrorBase::message() const {
    switch (kind_) {
        case Kind::UninitializedField: return "`" + text_ + "` must be initialized";
        case Kind::ValidationError: return text_;
    }
    return text_;
}

std::string BuilderErrorBase::debug() const {
    std::string out = kind_ == Kind::UninitializedField ? "UninitializedField(" : "ValidationError(";
    append_quoted(out, text_);
    out += ')';
    return out;
}

}  // namespace detail

std::expected<BasisSet, BasisSetBuilderError> BasisSetBuilder::build() const {
    const auto corr_is = [this](FiniteBasisCorr value) {
        const auto* corr = finite_basis_corr.value();
        return corr != nullptr && corr->value == value;
    };
    if (corr_is(FiniteBasisCorr::Manual) && !basis_de_dloge.is_value()) {
        return std::unexpected(
            BasisSetBuilderError::validation_error("BASIS_DE_DLOGE is required when FINITE_BASIS_CORR=1"));
    }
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
