/*
 * Reads the five tab-separated band-path tables built into the program into one Tables value:
 * lattice symbols with their k-parameters, labelled points and path segments, the 230 space
 * groups, and a transformation matrix per Bravais lattice. read_rows splits each text into fields
 * that carry their 1-based line and column, and each reader checks its rows and returns the first
 * fault with the file name and, where one row is at fault, its line and column. k-parameter
 * formulas are compiled by a small recursive-descent parser into postfix steps, which
 * Expression::evaluate runs on a fixed stack. The readers must run in the order read_tables uses,
 * because points may name k-parameters, paths name points and space groups name symbols. tables()
 * reads everything once and keeps the result, error or not.
 */
#include "cell/band_path_tables.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "cell/band_path_data.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"
#include "support/tokenizer.hpp"

namespace cell::band_path_tables {

namespace {

using support::Error;

// ---- Tab-separated rows ----------------------------------------------------

struct Field {
    // A view into the table text, valid only while that text lives; column counts bytes from the
    // start of the line, so in "ab<tab>cd" the field "cd" has column 4.
    std::string_view text;
    std::size_t column = 0;  // 1-based
};

struct Row {
    std::size_t line = 0;  // 1-based
    std::vector<Field> fields;
};

Error fault(std::string_view file, std::size_t line, std::size_t column, std::string what) {
    Error error = Error::at_line(line, std::move(what));
    error.column = column;
    return std::move(error).in_file(std::string(file));
}

// The field's text is appended in quotes after the message, so the reader sees both the complaint
// and the exact text it refers to.
Error fault(std::string_view file, const Row& row, const Field& field, std::string_view what) {
    std::string text(what);
    text += ' ';
    support::append_quoted(text, field.text);
    return fault(file, row.line, field.column, std::move(text));
}

// The rows after the header line, each with exactly `columns` fields.
std::expected<std::vector<Row>, Error> read_rows(std::string_view file, std::string_view text, std::size_t columns) {
    std::vector<Row> rows;
    std::size_t line = 0;
    // Each pass takes one line. A final newline leaves the text empty, so it adds no empty line; a
    // blank line in the middle gives one empty field and fails the count check.
    while (!text.empty()) {
        ++line;
        // On the last line without a newline, find returns npos and the minimum caps the end at
        // the text's size.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view content = text.substr(0, end);
        // Skips the newline too, capped so that a last line without a newline empties the text and
        // ends the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
        // A carriage return before the newline is dropped, so tables with either line ending read
        // the same.
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        Row row{line, {}};
        std::size_t start = 0;
        // Every line yields at least one field, and n tabs give n+1 fields: "a<tab><tab>b" is
        // three fields, the middle one empty.
        while (true) {
            const std::size_t tab = std::min(content.find('\t', start), content.size());
            row.fields.push_back(Field{content.substr(start, tab - start), start + 1});
            if (tab == content.size()) break;
            start = tab + 1;
        }
        // The header line is counted too, so it must have the same number of fields as the data
        // rows.
        if (row.fields.size() != columns) {
            return std::unexpected(fault(file, line, 1,
                                         "expected " + std::to_string(columns) + " tab-separated fields, found " +
                                             std::to_string(row.fields.size())));
        }
        if (line > 1) rows.push_back(std::move(row));
    }
    // This happens only for text that is empty from the start.
    if (line == 0) return std::unexpected(fault(file, 0, 0, "the table is empty"));
    return rows;
}

std::optional<std::size_t> whole_number(std::string_view text) {
    // At most six digits keeps the value below 10^6. Signs, spaces and empty text give nothing,
    // and since callers compare the result with the expected ordinal, nothing reports as "out of
    // order".
    if (text.empty() || text.size() > 6) return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

// Names are ASCII identifiers: a letter or underscore, then letters, digits or underscores.
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// ---- Expressions -------------------------------------------------------------

// Recursive descent over one expression; `names` are the values it may name.
class Compiler {
public:
    // Grammar: a sum is products joined by "+" or "-", a product is unary terms joined by "*" or
    // "/", and a unary term is "-" then a unary term, or a primary. No whitespace is skipped
    // anywhere. Output is postfix, in the order evaluate runs it.
    Compiler(std::string_view text, std::span<const std::string> names) : text_(text), names_(names) {}

    // The program, or the 0-based offset of the first fault and what it is.
    std::expected<Expression, std::pair<std::size_t, std::string>> compile() {
        // Any text left after a complete sum is a fault; "1 + 2" stops at the first space because
        // spaces are not skipped.
        sum();
        if (!fault_ && pos_ != text_.size()) fail("unexpected text at");
        if (fault_) return std::unexpected(std::move(*fault_));
        // The evaluation keeps its stack in a fixed array.
        std::size_t depth = 0;
        for (const Expression::Step& step : out_.steps) {
            const bool pushes = step.op == Expression::Op::Number || step.op == Expression::Op::Value;
            if (pushes && ++depth > Expression::MAX_DEPTH) {
                // Offset 0 makes the fault quote the whole expression, since no single position is
                // to blame.
                pos_ = 0;
                fail("too long to evaluate:");
                return std::unexpected(std::move(*fault_));
            }
            if (!pushes && step.op != Expression::Op::Negate) --depth;
        }
        return std::move(out_);
    }

private:
    // Only the first fault is kept; calls made while the parse unwinds do nothing. The message
    // ends with the quoted rest of the text from the fault's position.
    void fail(std::string_view what) {
        if (fault_) return;
        std::string text(what);
        text += ' ';
        support::append_quoted(text, text_.substr(pos_));
        fault_ = std::pair{pos_, std::move(text)};
    }
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Operator steps carry no number and no name index.
    void emit(Expression::Op op) { out_.steps.push_back(Expression::Step{op, 0.0, 0}); }

    // The loop makes the operators left-associative: "1-2-3" emits 1 2 - 3 -, which is -4.
    void sum() {
        product();
        while (!fault_) {
            if (take('+')) {
                product();
                emit(Expression::Op::Add);
            } else if (take('-')) {
                product();
                emit(Expression::Op::Subtract);
            } else {
                return;
            }
        }
    }
    // Called from sum for each operand, so "*" and "/" bind tighter: "1+2*3" emits 1 2 3 * +.
    void product() {
        unary();
        while (!fault_) {
            if (take('*')) {
                unary();
                emit(Expression::Op::Multiply);
            } else if (take('/')) {
                unary();
                emit(Expression::Op::Divide);
            } else {
                return;
            }
        }
    }
    // Every parenthesis and every leading minus passes through here, so the limit of 64 bounds the
    // nesting of both. On this fault depth_ is not restored, but the parse ends anyway.
    void unary() {
        if (++depth_ > 64) return fail("nested too deeply at");
        if (take('-')) {
            unary();
            emit(Expression::Op::Negate);
        } else {
            primary();
        }
        --depth_;
    }
    // A primary is a parenthesised sum, a name from names_, or a number.
    void primary() {
        if (take('(')) {
            sum();
            if (!fault_ && !take(')')) fail("expected \")\" at");
            return;
        }
        const std::size_t start = pos_;
        if (pos_ < text_.size() && is_name_start(text_[pos_])) {
            while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
            const std::string_view name = text_.substr(start, pos_ - start);
            const auto found = std::find(names_.begin(), names_.end(), name);
            if (found == names_.end()) {
                // Moving back to the name's first character makes the fault's offset and quoted
                // text start at the unknown name.
                pos_ = start;
                return fail("unknown name at");
            }
            // The step stores the name's index in names_, and evaluate looks the value up by that
            // index.
            out_.steps.push_back(Expression::Step{Expression::Op::Value, 0.0,
                                                  static_cast<std::size_t>(found - names_.begin())});
            return;
        }
        while (pos_ < text_.size() && ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.')) ++pos_;
        const std::optional<double> number = support::parse_real(text_.substr(start, pos_ - start));
        if (!number) {
            pos_ = start;
            return fail("expected a number, a name or \"(\" at");
        }
        out_.steps.push_back(Expression::Step{Expression::Op::Number, *number, 0});
    }

    std::string_view text_;
    std::span<const std::string> names_;
    // 0-based offset of the next unread character; it is also the offset reported with a fault.
    std::size_t pos_ = 0;
    int depth_ = 0;
    Expression out_;
    std::optional<std::pair<std::size_t, std::string>> fault_;
};

// A point coefficient: a constant ("1/2"), a k-parameter name ("X"), or a
// constant or a sign followed by "+" or "-" and a name ("1/2-X", "-X").
std::optional<Coefficient> read_coefficient(std::string_view text, std::span<const std::string> names) {
    // The backward scan takes digits as well as letters. If the run does not begin with a letter
    // or underscore (the "2" of "1/2", or "2X"), the whole text is treated as a constant and
    // parse_real decides.
    std::size_t start = text.size();
    while (start > 0 && is_name_char(text[start - 1])) --start;
    if (start == text.size() || !is_name_start(text[start])) {
        const std::optional<double> constant = support::parse_real(text);
        if (!constant || !std::isfinite(*constant)) return std::nullopt;
        return Coefficient{*constant, 0.0, 0};
    }
    const auto found = std::find(names.begin(), names.end(), text.substr(start));
    if (found == names.end()) return std::nullopt;
    // The name's index counts within `names`, whose lattice quantities come first.
    Coefficient out{0.0, 1.0, static_cast<std::size_t>(found - names.begin())};
    std::string_view prefix = text.substr(0, start);
    if (prefix.empty()) return out;
    // For "1/2-X" the prefix is "1/2-": the sign gives factor -1, and the rest gives constant 0.5.
    if (prefix.back() == '-') out.factor = -1.0;
    else if (prefix.back() != '+') return std::nullopt;
    prefix.remove_suffix(1);
    // With a bare sign, "-X" is accepted but "+X" is rejected.
    if (prefix.empty()) return out.factor < 0 ? std::optional(out) : std::nullopt;
    const std::optional<double> constant = support::parse_real(prefix);
    if (!constant || !std::isfinite(*constant)) return std::nullopt;
    out.constant = *constant;
    return out;
}

// ---- The five tables -------------------------------------------------------

// The names the expressions and coordinates of `symbol` may use: the lattice
// quantities, then its k-parameters so far.
std::vector<std::string> value_names(const LatticeSymbol& symbol) {
    // Because parameters follow the lattice quantities, a parameter's index is
    // LATTICE_NAMES.size() plus its 0-based position. While kparams are being read the list holds
    // only earlier parameters, so a formula can name only parameters defined before it.
    std::vector<std::string> names(LATTICE_NAMES.begin(), LATTICE_NAMES.end());
    for (const KParameter& parameter : symbol.parameters) names.push_back(parameter.name);
    return names;
}

// The returned reference stays valid only until the next append to `symbols`, so callers use it
// within one row.
LatticeSymbol& symbol_named(std::vector<LatticeSymbol>& symbols, std::string_view name) {
    for (LatticeSymbol& symbol : symbols) {
        if (symbol.name == name) return symbol;
    }
    symbols.push_back(LatticeSymbol{std::string(name), {}, {}, {}});
    return symbols.back();
}

// Columns: symbol, ordinal, name, formula. Ordinals run 1, 2, 3… separately for each symbol, so
// rows of different symbols may interleave.
std::optional<Error> read_kparams(std::string_view text, std::vector<LatticeSymbol>& symbols) {
    constexpr std::string_view file = "kparams.tsv";
    auto rows = read_rows(file, text, 4);
    if (!rows) return rows.error();
    for (const Row& row : *rows) {
        LatticeSymbol& symbol = symbol_named(symbols, row.fields[0].text);
        const std::optional<std::size_t> order = whole_number(row.fields[1].text);
        if (order != symbol.parameters.size() + 1) return fault(file, row, row.fields[1], "out of order:");
        const std::vector<std::string> names = value_names(symbol);
        const std::string_view name = row.fields[2].text;
        // Rejects empty names, non-identifiers, and names already taken by a lattice quantity or
        // an earlier parameter.
        if (name.empty() || !std::all_of(name.begin(), name.end(), is_name_char) || !is_name_start(name[0]) ||
            std::find(names.begin(), names.end(), name) != names.end()) {
            return fault(file, row, row.fields[2], "not a new name:");
        }
        auto compiled = compile_expression(row.fields[3].text, names);
        if (!compiled) {
            // The compiler's 0-based offset added to the field's 1-based column gives the 1-based
            // column in the line; for example, a field at column 9 with a fault at offset 2 gives
            // column 11.
            return fault(file, row.line, row.fields[3].column + compiled.error().first, compiled.error().second);
        }
        symbol.parameters.push_back(KParameter{std::string(name), std::move(*compiled)});
    }
    return std::nullopt;
}

// Columns: symbol, label, then three coefficients. This runs after read_kparams, so coefficients
// may name every parameter; a symbol first seen here is created without parameters.
std::optional<Error> read_points(std::string_view text, std::vector<LatticeSymbol>& symbols) {
    constexpr std::string_view file = "points.tsv";
    auto rows = read_rows(file, text, 5);
    if (!rows) return rows.error();
    for (const Row& row : *rows) {
        LatticeSymbol& symbol = symbol_named(symbols, row.fields[0].text);
        const std::vector<std::string> names = value_names(symbol);
        Point point{std::string(row.fields[1].text), {}};
        if (point.label.empty()) return fault(file, row, row.fields[1], "no label:");
        for (const Point& other : symbol.points) {
            // Labels must be unique within a symbol because paths.tsv refers to points by label.
            if (other.label == point.label) return fault(file, row, row.fields[1], "a second point");
        }
        for (std::size_t k = 0; k < 3; ++k) {
            const std::optional<Coefficient> coefficient = read_coefficient(row.fields[2 + k].text, names);
            if (!coefficient) return fault(file, row, row.fields[2 + k], "not a coefficient:");
            point.k[k] = *coefficient;
        }
        symbol.points.push_back(std::move(point));
    }
    return std::nullopt;
}

// Columns: symbol, ordinal, start label, end label. Unlike the readers before it, this one creates
// no symbol; the symbol must already have points.
std::optional<Error> read_paths(std::string_view text, std::vector<LatticeSymbol>& symbols) {
    constexpr std::string_view file = "paths.tsv";
    auto rows = read_rows(file, text, 4);
    if (!rows) return rows.error();
    for (const Row& row : *rows) {
        LatticeSymbol* symbol = nullptr;
        for (LatticeSymbol& candidate : symbols) {
            if (candidate.name == row.fields[0].text) symbol = &candidate;
        }
        if (symbol == nullptr || symbol->points.empty()) return fault(file, row, row.fields[0], "no points for");
        if (whole_number(row.fields[1].text) != symbol->segments.size() + 1) {
            return fault(file, row, row.fields[1], "out of order:");
        }
        std::array<std::size_t, 2> ends{};
        for (std::size_t end = 0; end < 2; ++end) {
            const Field& field = row.fields[2 + end];
            const auto found = std::find_if(symbol->points.begin(), symbol->points.end(),
                                            [&field](const Point& point) { return point.label == field.text; });
            if (found == symbol->points.end()) return fault(file, row, field, "no such point:");
            // A Segment stores indices into the symbol's points, not labels.
            ends[end] = static_cast<std::size_t>(found - symbol->points.begin());
        }
        symbol->segments.push_back(Segment{ends[0], ends[1]});
    }
    return std::nullopt;
}

// Columns: number, family letter, centring letter, Bravais lattice, inversion, symbol. The number
// must equal the row's position, so space_groups[n-1] is group n.
std::optional<Error> read_spacegroups(std::string_view text, Tables& tables) {
    constexpr std::string_view file = "spacegroups.tsv";
    auto rows = read_rows(file, text, 6);
    if (!rows) return rows.error();
    for (const Row& row : *rows) {
        const auto& f = row.fields;
        if (whole_number(f[0].text) != tables.space_groups.size() + 1) return fault(file, row, f[0], "out of order:");
        SpaceGroup group;
        if (f[1].text.size() != 1 || std::string_view("amothc").find(f[1].text[0]) == std::string_view::npos) {
            return fault(file, row, f[1], "not a crystal family:");
        }
        if (f[2].text.size() != 1 || std::string_view("PACIFR").find(f[2].text[0]) == std::string_view::npos) {
            return fault(file, row, f[2], "not a centring:");
        }
        group.family = f[1].text[0];
        group.centring = f[2].text[0];
        group.bravais = std::string(f[3].text);
        // The Bravais field must be the two letters joined, for example family 'c' and centring
        // 'P' give "cP".
        if (group.bravais != std::string{group.family, group.centring}) {
            return fault(file, row, f[3], "not the family and centring:");
        }
        if (f[4].text != "yes" && f[4].text != "no") return fault(file, row, f[4], "neither yes nor no:");
        group.has_inversion = f[4].text == "yes";
        constexpr std::string_view by_lattice = "by lattice: ";
        // A field starting with "by lattice: " leaves group.symbol empty. Any other field must
        // name a symbol already read whose name starts with the Bravais letters, such as "cP1" for
        // "cP".
        if (!f[5].text.starts_with(by_lattice)) {
            const LatticeSymbol* symbol = tables.symbol(f[5].text);
            if (symbol == nullptr || !symbol->name.starts_with(group.bravais)) {
                return fault(file, row, f[5], "not a symbol of the lattice:");
            }
            group.symbol = symbol->name;
        }
        tables.space_groups.push_back(std::move(group));
    }
    if (tables.space_groups.size() != 230) return fault(file, 0, 0, "the table does not hold 230 space groups");
    return std::nullopt;
}

// Accepts text of the form "1 0 0; 0 1 0; 0 0 1": exactly three ';'-separated rows of three finite
// numbers. The row == 3 test rejects a fourth row before reading it.
std::optional<Mat3> read_matrix(std::string_view text) {
    Mat3 out{};
    std::size_t row = 0;
    while (true) {
        const std::size_t end = std::min(text.find(';'), text.size());
        support::Words split(text.substr(0, end));
        const auto words = support::first_words<3>(split);
        if (row == 3 || words.count != 3) return std::nullopt;
        for (std::size_t j = 0; j < 3; ++j) {
            const std::optional<double> value = support::parse_real(words.words[j].text);
            if (!value || !std::isfinite(*value)) return std::nullopt;
            out[row][j] = *value;
        }
        ++row;
        if (end == text.size()) break;
        text.remove_prefix(end + 1);
    }
    if (row != 3) return std::nullopt;
    return out;
}

// Columns 3 and 4 hold P and its inverse, and column 1 the Bravais lattice. Only P is kept; the
// inverse serves as a check.
std::optional<Error> read_transformations(std::string_view text, Tables& tables) {
    constexpr std::string_view file = "transformations.tsv";
    auto rows = read_rows(file, text, 4);
    if (!rows) return rows.error();
    for (const Row& row : *rows) {
        const std::optional<Mat3> p = read_matrix(row.fields[2].text);
        if (!p) return fault(file, row, row.fields[2], "not three rows of three numbers:");
        const std::optional<Mat3> inverse = read_matrix(row.fields[3].text);
        if (!inverse) return fault(file, row, row.fields[3], "not three rows of three numbers:");
        // The two matrices must be each other's inverse.
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) {
                double sum = 0.0;
                for (std::size_t k = 0; k < 3; ++k) sum += (*p)[i][k] * (*inverse)[k][j];
                // Each entry of P times the inverse must be within 1e-12 of the identity matrix.
                if (std::abs(sum - (i == j ? 1.0 : 0.0)) > 1e-12) {
                    return fault(file, row, row.fields[3], "not the inverse of P:");
                }
            }
        }
        // If a Bravais lattice appears twice, Tables::transformation returns the first entry.
        tables.transformations.push_back(Transformation{std::string(row.fields[0].text), *p});
    }
    return std::nullopt;
}

}  // namespace

std::expected<Expression, std::pair<std::size_t, std::string>> compile_expression(std::string_view text,
                                                                                 std::span<const std::string> names) {
    return Compiler(text, names).compile();
}

// Runs the postfix steps on a fixed array. For steps from compile_expression, the depth check
// there keeps the stack within MAX_DEPTH. A name index past `values` reads 0.0, and empty steps
// give 0.0. With X = 0.25, "1/2-X" leaves 0.5 and then 0.25.
double Expression::evaluate(std::span<const double> values) const {
    std::array<double, MAX_DEPTH> stack{};
    std::size_t size = 0;
    for (const Step& step : steps) {
        switch (step.op) {
            case Op::Number: stack[size++] = step.number; break;
            case Op::Value: stack[size++] = step.value < values.size() ? values[step.value] : 0.0; break;
            case Op::Negate: stack[size - 1] = -stack[size - 1]; break;
            case Op::Add: --size; stack[size - 1] += stack[size]; break;
            case Op::Subtract: --size; stack[size - 1] -= stack[size]; break;
            case Op::Multiply: --size; stack[size - 1] *= stack[size]; break;
            case Op::Divide: --size; stack[size - 1] /= stack[size]; break;
        }
    }
    return size == 0 ? 0.0 : stack[size - 1];
}

const LatticeSymbol* Tables::symbol(std::string_view name) const {
    for (const LatticeSymbol& candidate : symbols) {
        if (candidate.name == name) return &candidate;
    }
    return nullptr;
}

const Transformation* Tables::transformation(std::string_view bravais) const {
    for (const Transformation& candidate : transformations) {
        if (candidate.bravais == bravais) return &candidate;
    }
    return nullptr;
}

// The order is required: points may name k-parameters, paths name points, space groups name
// symbols, and the transformations are checked against each group's Bravais lattice once both are
// read.
std::expected<Tables, Error> read_tables(const TableTexts& texts) {
    Tables out;
    if (auto error = read_kparams(texts.kparams, out.symbols)) return std::unexpected(std::move(*error));
    if (auto error = read_points(texts.points, out.symbols)) return std::unexpected(std::move(*error));
    if (auto error = read_paths(texts.paths, out.symbols)) return std::unexpected(std::move(*error));
    // A symbol that appeared in kparams.tsv or points.tsv but has no rows in paths.tsv is a fault.
    for (const LatticeSymbol& symbol : out.symbols) {
        if (symbol.segments.empty()) {
            return std::unexpected(fault("paths.tsv", 0, 0, "no path for the symbol \"" + symbol.name + "\""));
        }
    }
    if (auto error = read_spacegroups(texts.spacegroups, out)) return std::unexpected(std::move(*error));
    if (auto error = read_transformations(texts.transformations, out)) return std::unexpected(std::move(*error));
    for (const SpaceGroup& group : out.space_groups) {
        if (out.transformation(group.bravais) == nullptr) {
            return std::unexpected(
                fault("transformations.tsv", 0, 0, "no transformation for the lattice \"" + group.bravais + "\""));
        }
    }
    return out;
}

// The tables are read on the first call only, and C++ runs this initialisation once even when
// several threads make the first call together. A failure is kept as well, so every call returns
// the same error.
const std::expected<Tables, Error>& tables() {
    static const std::expected<Tables, Error> read = read_tables(
        TableTexts{band_path_data::points_tsv, band_path_data::paths_tsv, band_path_data::kparams_tsv,
                   band_path_data::spacegroups_tsv, band_path_data::transformations_tsv});
    return read;
}

}  // namespace cell::band_path_tables
