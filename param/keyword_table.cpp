/*
 * Looks keyword rows up by a name folded to upper case with `_` and `.` removed, through a vector
 * of folded names that is sorted once and then binary-searched. index() builds that vector on
 * first use and then uses it to resolve every alias, so rows linked by aliases form groups, each
 * led by its lowest-indexed row. find_keyword and setting_row both go through index(), so either
 * call may be the one that builds it. Units are not indexed; they are scanned in table order.
 */
#include "param/keyword_table.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <utility>

namespace param {

namespace {

// generated_keyword_rows and generated_unit_rows, from param/keywords/*.tsv.
#include "param/keyword_rows.inc"

// Folds only ASCII a to z. Every other byte, including bytes above 127, stays as it is, so the
// result never depends on the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Sizes must be equal first. Unlike keyword names, no `_` or `.` is dropped here, so a unit word
// must match letter for letter apart from case.
bool same_ci(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// A name as CASTEP compares it: upper case, without `_` and `.`.
std::string comparable(std::string_view name) {
    // Example: "cut.off_Energy" gives "CUTOFFENERGY". A name made only of `_` and `.` gives an
    // empty key.
    std::string key;
    key.reserve(name.size());
    for (const char c : name) {
        if (c != '_' && c != '.') key += upper(c);
    }
    return key;
}

// An exact, case-sensitive match against the alias list. synonyms relies on the table spelling
// each name the same way on both rows.
bool lists(const KeywordRow& row, std::string_view name) {
    return std::find(row.aliases.begin(), row.aliases.end(), name) != row.aliases.end();
}

// Built once by index() and only read afterwards. The pointers in by_name and the indices in
// setting both refer to generated_keyword_rows.
struct Index {
    // Every row by its comparable name, sorted.
    std::vector<std::pair<std::string, const KeywordRow*>> by_name;
    // For each row, the index of the first row of its alias group.
    std::vector<std::size_t> setting;
};

// Folds the name the same way comparable does, then binary-searches by_name. This needs by_name
// already sorted, which index() ensures before its first call here.
const KeywordRow* find_in(const Index& index, std::string_view name) {
    // The comparable name, kept on the stack: one longer than every keyword is none.
    char buffer[64];
    std::size_t size = 0;
    for (const char c : name) {
        if (c == '_' || c == '.') continue;
        if (size == sizeof buffer) return nullptr;
        buffer[size++] = upper(c);
    }
    const std::string_view key(buffer, size);
    const auto at = std::lower_bound(index.by_name.begin(), index.by_name.end(), key,
                                     [](const auto& entry, std::string_view k) { return entry.first < k; });
    // lower_bound stops at the first key not below the search key. Only an equal key is a hit, so
    // a prefix such as "CUTOFF" does not find "CUTOFFENERGY".
    return at != index.by_name.end() && at->first == key ? at->second : nullptr;
}

// The row's index by pointer difference. It holds only for a reference into
// generated_keyword_rows, such as one from find_keyword or keyword_rows.
std::size_t position(const KeywordRow& row) { return static_cast<std::size_t>(&row - generated_keyword_rows); }

const Index& index() {
    // A function-local static, built on the first call. C++ makes this initialization thread-safe,
    // and later calls return the same Index.
    static const Index made = [] {
        Index built;
        const std::span<const KeywordRow> rows = generated_keyword_rows;
        for (const KeywordRow& row : rows) built.by_name.emplace_back(comparable(row.name), &row);
        std::sort(built.by_name.begin(), built.by_name.end());
        // Alias groups: every row starts alone; each alias link joins two
        // groups under the lower of their first rows.
        built.setting.resize(rows.size());
        std::iota(built.setting.begin(), built.setting.end(), std::size_t{0});
        // Follows parent links until it reaches a row that is its own parent. It does no path
        // compression while groups are still being joined.
        const auto root = [&built](std::size_t i) {
            while (built.setting[i] != i) i = built.setting[i];
            return i;
        };
        for (const KeywordRow& row : rows) {
            for (const std::string_view alias : row.aliases) {
                const KeywordRow* other = find_in(built, alias);
                // An alias that names no row is skipped rather than refused.
                if (other == nullptr) continue;
                const std::size_t a = root(position(row));
                const std::size_t b = root(position(*other));
                // Putting the larger root under the smaller keeps each group's root at its lowest
                // row index. Example: linking rows 7 and 3 sets setting[7] = 3; linking 5 and 7
                // next sets setting[5] = 3.
                built.setting[std::max(a, b)] = std::min(a, b);
            }
        }
        // Points every row straight at its root, so setting_row later reads one entry without
        // walking a chain.
        for (std::size_t i = 0; i < rows.size(); ++i) built.setting[i] = root(i);
        return built;
    }();
    return made;
}

}  // namespace

std::span<const KeywordRow> keyword_rows() { return generated_keyword_rows; }

std::span<const UnitRow> unit_rows() { return generated_unit_rows; }

const KeywordRow* find_keyword(std::string_view name) { return find_in(index(), name); }

// A linear scan in which the first matching row wins. The dimension must match exactly, including
// case; the unit is compared ignoring ASCII case.
const UnitRow* find_unit(std::string_view dimension, std::string_view word) {
    for (const UnitRow& row : generated_unit_rows) {
        if (row.dimension == dimension && same_ci(row.unit, word)) return &row;
    }
    return nullptr;
}

std::vector<std::string_view> units_of(std::string_view dimension) {
    std::vector<std::string_view> units;
    for (const UnitRow& row : generated_unit_rows) {
        if (row.dimension == dimension) units.push_back(row.unit);
    }
    return units;
}

// Both directions are required. An old row that lists its replacement, which does not list it
// back, is not a synonym.
bool synonyms(const KeywordRow& a, const KeywordRow& b) { return lists(a, b.name) && lists(b, a.name); }

const KeywordRow& setting_row(const KeywordRow& row) {
    // `row` must be an element of generated_keyword_rows. A row whose aliases name no row is its
    // own setting row.
    return generated_keyword_rows[index().setting[position(row)]];
}

// Tries aliases in listed order, each through find_keyword so case and punctuation are ignored. It
// returns the first current row, which may also be a synonym.
const KeywordRow* replacement(const KeywordRow& row) {
    for (const std::string_view alias : row.aliases) {
        const KeywordRow* other = find_keyword(alias);
        if (other != nullptr && other->status == KeywordStatus::Current) return other;
    }
    return nullptr;
}

}  // namespace param
