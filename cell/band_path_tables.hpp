#pragma once
// The band-structure path tables (cell/band_path_data/README.md) read into
// the form the path computation uses: per extended Bravais lattice symbol its
// k-parameters as compiled expressions, its labelled points with coordinates
// that are a constant plus a multiple of one k-parameter, and its path as
// segments between points; per space group its Bravais lattice and symbol;
// per Bravais lattice its conventional-to-primitive matrix.
//
// The tables are read once, on first use; a table that does not read is an
// error at its file, line and column, quoting the text at fault.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cell/model.hpp"
#include "support/error.hpp"

namespace cell::band_path_tables {

// The lattice quantities an expression may name, in this order at the front
// of the values it is evaluated on; the symbol's k-parameters follow, in
// evaluation order. a, b, c are lengths of the conventional cell, cosbeta
// the cosine of the angle between a and c, sinbeta its sine.
inline constexpr std::array<std::string_view, 5> LATTICE_NAMES = {"a", "b", "c", "cosbeta", "sinbeta"};

// Infix arithmetic (+ - * /, unary minus, parentheses), compiled to a stack
// program over numbered values.
struct Expression {
    enum class Op : std::uint8_t { Number, Value, Add, Subtract, Multiply, Divide, Negate };
    struct Step {
        Op op = Op::Number;
        double number = 0.0;    // Op::Number
        std::size_t value = 0;  // Op::Value: the index into the values
    };
    // A compiled program never holds more values than this at once.
    static constexpr std::size_t MAX_DEPTH = 32;
    std::vector<Step> steps;
    [[nodiscard]] double evaluate(std::span<const double> values) const;
};

// The expression `text` over the values `names` (an expression names them by
// index), or the 0-based offset of its first fault and what is wrong there.
[[nodiscard]] std::expected<Expression, std::pair<std::size_t, std::string>> compile_expression(
    std::string_view text, std::span<const std::string> names);

// One coefficient of a point: constant + factor * values[value] (factor 0
// for a constant).
struct Coefficient {
    double constant = 0.0;
    double factor = 0.0;
    std::size_t value = 0;
    [[nodiscard]] double evaluate(std::span<const double> values) const {
        return factor == 0.0 ? constant : constant + factor * values[value];
    }
};

struct Point {
    std::string label;             // as the tables spell it: GAMMA, X_1, SIGMA_0
    std::array<Coefficient, 3> k;  // on the reciprocal vectors of the primitive cell
};

struct Segment {
    std::size_t from = 0;  // indices into the symbol's points
    std::size_t to = 0;
};

struct KParameter {
    std::string name;
    Expression expression;  // over the lattice values and earlier k-parameters
};

struct LatticeSymbol {
    std::string name;  // cP1 ... aP3
    std::vector<KParameter> parameters;
    std::vector<Point> points;
    std::vector<Segment> segments;
};

struct SpaceGroup {
    char family = 'a';  // a, m, o, t, h, c
    char centring = 'P';
    std::string bravais;  // family and centring: cF
    bool has_inversion = false;
    // The symbol when the group alone decides it; empty when the lattice does.
    std::string symbol;
};

struct Transformation {
    std::string bravais;
    // P: the primitive vectors (as columns) are the conventional ones (as
    // columns) times P.
    Mat3 p{};
};

struct Tables {
    std::vector<LatticeSymbol> symbols;
    std::vector<SpaceGroup> space_groups;  // space group n at n - 1
    std::vector<Transformation> transformations;

    [[nodiscard]] const LatticeSymbol* symbol(std::string_view name) const;
    [[nodiscard]] const Transformation* transformation(std::string_view bravais) const;
};

// The texts of the five files, named as the files are.
struct TableTexts {
    std::string_view points;
    std::string_view paths;
    std::string_view kparams;
    std::string_view spacegroups;
    std::string_view transformations;
};

// The tables the given texts hold, or the first fault (file, line, column).
[[nodiscard]] std::expected<Tables, support::Error> read_tables(const TableTexts& texts);

// The program's own tables, read on first use.
[[nodiscard]] const std::expected<Tables, support::Error>& tables();

}  // namespace cell::band_path_tables
