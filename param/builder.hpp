#pragma once
// Builders for .param documents and for the groups that have consistency
// rules or many fields. A builder has exactly the fields of the record it
// builds (it is the same field template, instantiated with `Setting`), each in
// one of three states: not set, set to absent, set to a value.
//
//     BasisSetBuilder basis;
//     basis.cut_off_energy = 500.0;                      // set to a value
//     basis.basis_precision = std::nullopt;              // set to absent
//     std::expected<BasisSet, BasisSetBuilderError> built = basis.build();
//
// `build` maps "not set" and "set to absent" to an absent field (STOP: false)
// and copies values; it neither consumes nor changes the builder.

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "param/model.hpp"
#include "support/error.hpp"

namespace param {

// ---- Field states ----------------------------------------------------------

template <class T>
class Setting {
public:
    enum class State : std::uint8_t { NotSet, Absent, Value };

    Setting() = default;

    // Set to absent: the keyword is explicitly not to be written.
    Setting& operator=(std::nullopt_t) {
        value_.reset();
        state_ = State::Absent;
        return *this;
    }
    // Set to the value held, or to absent when there is none.
    Setting& operator=(std::optional<T> value) {
        value_ = std::move(value);
        state_ = value_ ? State::Value : State::Absent;
        return *this;
    }
    // Set to a value.
    template <class U>
        requires(!std::same_as<std::remove_cvref_t<U>, Setting>) &&
                (!std::same_as<std::remove_cvref_t<U>, std::nullopt_t>) &&
                (!std::same_as<std::remove_cvref_t<U>, std::optional<T>>) && std::constructible_from<T, U&&>
    Setting& operator=(U&& value) {
        value_.emplace(std::forward<U>(value));
        state_ = State::Value;
        return *this;
    }

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] bool is_value() const { return state_ == State::Value; }
    // The value, when set to one.
    [[nodiscard]] const T* value() const { return value_ ? &*value_ : nullptr; }

    // The field of the built record.
    [[nodiscard]] Field<T> built() const {
        if constexpr (std::same_as<Field<T>, T>) {
            return value_.value_or(T{});
        } else {
            return value_;
        }
    }

    bool operator==(const Setting&) const = default;

private:
    std::optional<T> value_;
    State state_ = State::NotSet;
};

// ---- Errors ----------------------------------------------------------------

namespace detail {

// What every builder error holds and how it reads.
class BuilderErrorBase : public support::LegacyError {
public:
    enum class Kind : std::uint8_t {
        UninitializedField,  // a required field was not set; carries the field name
        ValidationError,     // a consistency rule failed; carries the message
    };

    [[nodiscard]] Kind kind() const { return kind_; }
    // The field name or the message.
    [[nodiscard]] const std::string& text() const { return text_; }

    // "`name` must be initialized", or the validation message.
    [[nodiscard]] std::string message() const override;
    // UninitializedField("name") or ValidationError("message").
    [[nodiscard]] std::string debug() const override;

protected:
    BuilderErrorBase(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

private:
    Kind kind_;
    std::string text_;
};

}  // namespace detail

// The error type of one builder; every builder has its own.
template <class Builder>
class BuilderError final : public detail::BuilderErrorBase {
public:
    [[nodiscard]] static BuilderError uninitialized_field(std::string_view field) {
        return BuilderError(Kind::UninitializedField, std::string(field));
    }
    [[nodiscard]] static BuilderError validation_error(std::string message) {
        return BuilderError(Kind::ValidationError, std::move(message));
    }

    friend bool operator==(const BuilderError& a, const BuilderError& b) {
        return a.kind() == b.kind() && a.text() == b.text();
    }

private:
    using BuilderErrorBase::BuilderErrorBase;
};

class CastepParamBuilder;
class GeneralBuilder;
class BasisSetBuilder;
class ElectroMinimizationBuilder;
class GeomOptBuilder;
class XcParamBuilder;

using CastepParamBuilderError = BuilderError<CastepParamBuilder>;
using GeneralBuilderError = BuilderError<GeneralBuilder>;
using BasisSetBuilderError = BuilderError<BasisSetBuilder>;
using ElectroMinimizationBuilderError = BuilderError<ElectroMinimizationBuilder>;
using GeomOptBuilderError = BuilderError<GeomOptBuilder>;
using XcParamBuilderError = BuilderError<XcParamBuilder>;

// ---- Builders --------------------------------------------------------------

namespace detail {

// The record made of the builder's settings, field by field.
template <class Built, class Builder>
Built build_fields(const Builder& builder) {
    return std::apply([](const auto&... setting) { return Built{{setting.built()...}}; }, builder.fields());
}

}  // namespace detail

class CastepParamBuilder : public CastepParamOf<Setting> {
public:
    // Cannot fail; the result type is kept for callers that report builder errors.
    [[nodiscard]] std::expected<CastepParam, CastepParamBuilderError> build() const {
        return detail::build_fields<CastepParam>(*this);
    }
};

class GeneralBuilder : public GeneralOf<Setting> {
public:
    [[nodiscard]] std::expected<General, GeneralBuilderError> build() const {
        return detail::build_fields<General>(*this);
    }
};

class BasisSetBuilder : public BasisSetOf<Setting> {
public:
    // Checks, in this order, and fails with the first that applies:
    //  1. FINITE_BASIS_CORR is Manual and BASIS_DE_DLOGE is not set to a value;
    //  2. BASIS_PRECISION and CUT_OFF_ENERGY are both set to a value;
    //  3. FIXED_NPW is set to a value and FINITE_BASIS_CORR is not NoCorrection.
    [[nodiscard]] std::expected<BasisSet, BasisSetBuilderError> build() const;
};

class ElectroMinimizationBuilder : public ElectroMinimizationOf<Setting> {
public:
    [[nodiscard]] std::expected<ElectroMinimization, ElectroMinimizationBuilderError> build() const {
        return detail::build_fields<ElectroMinimization>(*this);
    }
};

class GeomOptBuilder : public GeomOptOf<Setting> {
public:
    [[nodiscard]] std::expected<GeomOpt, GeomOptBuilderError> build() const {
        return detail::build_fields<GeomOpt>(*this);
    }
};

class XcParamBuilder : public XcParamOf<Setting> {
public:
    [[nodiscard]] std::expected<XcParam, XcParamBuilderError> build() const {
        return detail::build_fields<XcParam>(*this);
    }
};

}  // namespace param
