/*
 * Sets, checks and clears .param keywords on a CastepParam document by name. A table of entries is
 * built once, on first use, by walking the document's records through their fields() at compile
 * time. Each entry carries the upper-case keyword text, a setter that only validates when given no
 * document, a clearer and the kind of value. Names are matched in any case by a binary search over
 * a sorted view of that table. set_keyword validates first, then clears the other members of the
 * keyword's group of alternatives, then sets; set_keywords applies a list in order and keeps
 * BS_XC_FUNCTIONAL following XC_FUNCTIONAL when it did so before.
 */
#include "param/set_keyword.hpp"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include "support/near_miss.hpp"
#include "support/text.hpp"

namespace param {

namespace {

using Outcome = std::expected<void, std::string>;

// ---- Reaching a field of a document -----------------------------------------
//
// An access is a type with two functions over a document: `get` gives the
// field, adding the groups on the way when absent, and `find` gives a pointer
// to it, or nullptr when a group on the way is absent. Accesses are built from
// the records' `fields()`, so every keyword of the model is reached without
// being listed here.

struct Root {
    // The start of every chain of accesses; find never gives nullptr here.
    static CastepParam& get(CastepParam& document) { return document; }
    static CastepParam* find(CastepParam& document) { return &document; }
};

// The field at index I of the record Parent gives.
template <class Parent, std::size_t I>
struct Member {
    // Goes through Parent::get, so every absent group above this field is emplaced before the
    // field is reached.
    static auto& get(CastepParam& document) { return std::get<I>(Parent::get(document).fields()); }
    static auto* find(CastepParam& document) {
        auto* parent = Parent::find(document);
        // A missing parent gives nullptr rather than creating anything, so a clear never adds
        // groups to the document.
        return parent != nullptr ? &std::get<I>(parent->fields()) : nullptr;
    }
};

// The record held by the optional field Parent gives.
template <class Parent>
struct Engaged {
    static auto& get(CastepParam& document) {
        auto& field = Parent::get(document);
        // An empty optional gets a default-constructed record, so setting one keyword inside an
        // absent group creates that whole group.
        if (!field) field.emplace();
        return *field;
    }
    static auto* find(CastepParam& document) {
        auto* field = Parent::find(document);
        // An empty optional counts as absent, so clearing a keyword of an unset group changes
        // nothing.
        return field != nullptr && field->has_value() ? &**field : nullptr;
    }
};

// The type of the field an access reaches, without the reference.
template <class Access>
using Target = std::remove_reference_t<decltype(Access::get(std::declval<CastepParam&>()))>;

// Empty for every type but Either, so EitherKeyword holds only for an Either of two keywords.
template <class T>
struct EitherParts {};
template <class A, class B>
struct EitherParts<Either<A, B>> {
    using First = A;
    using Second = B;
};
template <class T>
concept EitherKeyword = requires { typename EitherParts<T>::First; };

// A nested record, whose own fields become entries rather than the record becoming one keyword.
template <class T>
concept HasFields = requires(T& record) { record.fields(); };

// ---- Values -------------------------------------------------------------------

template <class T, class U>
std::expected<T, std::string> as(std::expected<U, std::string> value) {
    // An error passes through unchanged; a value is cast to T's value_type and wrapped in T.
    if (!value) return std::unexpected(std::move(value.error()));
    return T(static_cast<typename T::value_type>(std::move(*value)));
}

// The keyword K (a Keyword or a Quantity) with the value the settings give.
template <class K>
std::expected<K, std::string> keyword_value(const ParamValue& value) {
    // A unit_type marks a Quantity: a number with an optional unit read from the unit's texts.
    if constexpr (requires { typename K::unit_type; }) {
        using Unit = typename K::unit_type;
        auto quantity = quantity_value(value, EnumText<Unit>::texts);
        if (!quantity) return std::unexpected(std::move(quantity.error()));
        std::optional<Unit> unit;
        // The unit comes back as an index into EnumText<Unit>::texts and is cast to the
        // enumerator; without a unit it stays empty.
        if (quantity->unit) unit = static_cast<Unit>(*quantity->unit);
        return K(quantity->number, unit);
    } else {
        using V = typename K::value_type;
        if constexpr (std::same_as<V, Flag>) {
            return as<K>(flag_value(value));
        } else if constexpr (std::same_as<V, Text>) {
            return as<K>(text_value(value));
        } else if constexpr (std::same_as<V, Real>) {
            return as<K>(real_value(value));
        } else if constexpr (std::same_as<V, Signed>) {
            return as<K>(signed_value(value));
        } else if constexpr (std::unsigned_integral<V>) {
            // The largest value V holds is handed to unsigned_value as its bound.
            return as<K>(unsigned_value(value, std::numeric_limits<V>::max()));
        } else if constexpr (TextEnum<V>) {
            return as<K>(member_index(value, EnumText<V>::texts));
        } else if constexpr (std::same_as<V, ContinuationTarget>) {
            return as<K>(continuation_value(value));
        } else {
            // Any new value type fails to compile here until it has a reading.
            static_assert(std::same_as<V, WriteCheckpoint>, "a keyword value type without a reading from settings");
            return as<K>(write_checkpoint_value(value));
        }
    }
}

// ---- The keyword table ------------------------------------------------------------

// One keyword: its text, how a value sets it (or, without a document, is only
// checked), how it is removed and the kind of value it holds.
struct Entry {
    std::string_view text;
    // Called with a null document it only parses the value, which is how keywords are checked
    // without being applied.
    Outcome (*set)(CastepParam* document, const ParamValue& value);
    void (*clear)(CastepParam& document);
    // Kinds not caught in kind_of fall back to free text.
    ValueKind kind = ValueKind::FreeText;
};

// The kind of value of the keyword K (a Keyword or a Quantity).
template <class K>
constexpr ValueKind kind_of() {
    if constexpr (requires { typename K::unit_type; }) {
        return ValueKind::Quantity;
    } else {
        using V = typename K::value_type;
        if constexpr (std::same_as<V, Flag>) return ValueKind::Boolean;
        if constexpr (std::same_as<V, Real>) return ValueKind::Number;
        // Flag is excluded so a boolean keyword, already Boolean above, is never also counted as a
        // whole number.
        if constexpr (std::integral<V> && !std::same_as<V, Flag>) return ValueKind::Whole;
        if constexpr (TextEnum<V>) return ValueKind::Member;
        // Reached by every value type not caught above, such as Text or ContinuationTarget.
        return ValueKind::FreeText;
    }
}

template <class Access>
Outcome set_plain(CastepParam* document, const ParamValue& value) {
    // The field is an optional whose value_type is the keyword itself.
    auto keyword = keyword_value<typename Target<Access>::value_type>(value);
    if (!keyword) return std::unexpected(std::move(keyword.error()));
    // The value is parsed in full before the document is looked at, so checking and setting refuse
    // the same values.
    if (document != nullptr) Access::get(*document) = std::move(*keyword);
    return {};
}

template <class Access>
void clear_plain(CastepParam& document) {
    if (auto* field = Access::find(document)) field->reset();
}

// K is one of the two keywords of the Either the access gives.
template <class Access, class K>
Outcome set_either(CastepParam* document, const ParamValue& value) {
    auto keyword = keyword_value<K>(value);
    if (!keyword) return std::unexpected(std::move(keyword.error()));
    // Assigning a new Either replaces whichever of the two keywords was held.
    if (document != nullptr) Access::get(*document) = typename Target<Access>::value_type(std::move(*keyword));
    return {};
}

template <class Access, class K>
void clear_either(CastepParam& document) {
    auto* field = Access::find(document);
    // Resets only when K is the one held, so clearing one alternative leaves the other in place.
    if (field != nullptr && field->has_value() && std::holds_alternative<K>((*field)->member())) field->reset();
}

template <class Access>
Outcome set_stop(CastepParam* document, const ParamValue& value) {
    auto flag = flag_value(value);
    if (!flag) return std::unexpected(std::move(flag.error()));
    // A Stop is a bare keyword: the flag read from the value is stored in it, and it is not an
    // optional.
    if (document != nullptr) Access::get(*document) = Stop(*flag);
    return {};
}

template <class Access>
void clear_stop(CastepParam& document) {
    // Clearing assigns a default Stop, since there is no optional to reset.
    if (auto* field = Access::find(document)) *field = Stop{};
}

// Refused in checking and in setting alike.
Outcome set_block(CastepParam*, const ParamValue&) {
    return std::unexpected(std::string("a block, which cannot be set from one value"));
}

Outcome set_in_block(CastepParam*, const ParamValue&) {
    return std::unexpected(std::string("written inside the xc_definition block, which cannot be set from one value"));
}

// Blocks and their inner keywords have nothing that a clear by name removes.
void clear_nothing(CastepParam&) {}

// Declared ahead because records and fields recurse into each other.
template <class Access>
void add_record(std::vector<Entry>& table);

template <class Access>
void add_field(std::vector<Entry>& table) {
    using F = Target<Access>;
    if constexpr (std::same_as<F, Stop>) {
        table.push_back({Stop::field(), &set_stop<Access>, &clear_stop<Access>, ValueKind::Bare});
    } else {
        using T = typename F::value_type;
        if constexpr (std::same_as<T, XCDefinition>) {
            // The block gets one entry and each option of XCDefinition gets one InBlock entry
            // named by its keyword, so these names are known and give a clear error instead of an
            // unknown-keyword message.
            table.push_back({"XC_DEFINITION", &set_block, &clear_nothing, ValueKind::Block});
            using Options = decltype(std::declval<const XCDefinition&>().options());
            [&table]<std::size_t... I>(std::index_sequence<I...>) {
                (table.push_back({std::remove_cvref_t<std::tuple_element_t<I, Options>>::value_type::field(),
                                  &set_in_block, &clear_nothing, ValueKind::InBlock}),
                 ...);
            }(std::make_index_sequence<std::tuple_size_v<Options>>{});
        } else if constexpr (EitherKeyword<T>) {
            using A = typename EitherParts<T>::First;
            using B = typename EitherParts<T>::Second;
            table.push_back({A::field(), &set_either<Access, A>, &clear_either<Access, A>, kind_of<A>()});
            table.push_back({B::field(), &set_either<Access, B>, &clear_either<Access, B>, kind_of<B>()});
        } else if constexpr (HasFields<T>) {
            // Through Engaged, setting any field of the nested record creates the record.
            add_record<Engaged<Access>>(table);
        } else {
            table.push_back({T::field(), &set_plain<Access>, &clear_plain<Access>, kind_of<T>()});
        }
    }
}

template <class Access>
void add_record(std::vector<Entry>& table) {
    using Fields = decltype(std::declval<Target<Access>&>().fields());
    // The fold walks indices in order, so the table, and keyword_texts with it, follows the order
    // of fields().
    [&table]<std::size_t... I>(std::index_sequence<I...>) {
        (add_field<Member<Access, I>>(table), ...);
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

const std::vector<Entry>& entries() {
    // Built once on first call; later calls return the same table, whose addresses the sorted view
    // keeps.
    static const std::vector<Entry> table = [] {
        std::vector<Entry> made;
        add_record<Root>(made);
        return made;
    }();
    return table;
}

// The entries by their text, which is upper case, for finding a name in any
// case by a binary search.
const std::vector<const Entry*>& entries_by_text() {
    // Pointers into the table stay valid because the table is never changed after it is built.
    static const std::vector<const Entry*> sorted = [] {
        std::vector<const Entry*> made;
        for (const Entry& entry : entries()) made.push_back(&entry);
        std::sort(made.begin(), made.end(), [](const Entry* a, const Entry* b) { return a->text < b->text; });
        return made;
    }();
    return sorted;
}

const Entry* find_entry(std::string_view name) {
    // Longer than every keyword text: no keyword.
    char upper[64];
    // A name longer than the buffer cannot match and is refused before copying; exactly 64
    // characters still fits.
    if (name.size() > sizeof upper) return nullptr;
    for (std::size_t i = 0; i < name.size(); ++i) {
        upper[i] = support::ascii_upper(name[i]);
    }
    // The key views the stack buffer and is used only within this call.
    const std::string_view key(upper, name.size());
    const auto& sorted = entries_by_text();
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), key,
                                     [](const Entry* entry, std::string_view k) { return entry->text < k; });
    // lower_bound gives the first text not below the key, so equality is checked: "cut_off_energy"
    // becomes "CUT_OFF_ENERGY" and is found.
    return at != sorted.end() && (*at)->text == key ? *at : nullptr;
}

std::unexpected<std::string> unknown_keyword(std::string_view name) {
    std::string message = "not a .param keyword";
    if (const auto near = support::near_miss(name, keyword_texts())) {
        // Suggested in the user's style: lower case for a name written in lower case.
        const bool lower_case = name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
        message += "; did you mean ";
        message += lower_case ? support::ascii_lower(*near) : std::string(*near);
        message += '?';
    }
    return std::unexpected(std::move(message));
}

// ---- Keywords that repeat another -----------------------------------------------

// The band-structure form of a functional; none for BLYP, which has none.
std::optional<BsXcFunctional> band_structure_form(XcFunctional functional) {
    // Maps the exchange-correlation functional to the band-structure enumerator of the same form;
    // sX becomes SHF.
    switch (functional) {
        case XcFunctional::LDA: return BsXcFunctional::LDA;
        case XcFunctional::PW91: return BsXcFunctional::PW91;
        case XcFunctional::PBE: return BsXcFunctional::PBE;
        case XcFunctional::RPBE: return BsXcFunctional::RPBE;
        case XcFunctional::WC: return BsXcFunctional::WC;
        case XcFunctional::PBESOL: return BsXcFunctional::PBESOL;
        case XcFunctional::BLYP: return std::nullopt;
        case XcFunctional::HF: return BsXcFunctional::HF;
        case XcFunctional::HF_LDA: return BsXcFunctional::HF_LDA;
        case XcFunctional::sX: return BsXcFunctional::SHF;
        case XcFunctional::sX_LDA: return BsXcFunctional::SHF_LDA;
        case XcFunctional::PBE0: return BsXcFunctional::PBE0;
        case XcFunctional::B3LYP: return BsXcFunctional::B3LYP;
        case XcFunctional::HSE03: return BsXcFunctional::HSE03;
        case XcFunctional::HSE06: return BsXcFunctional::HSE06;
        case XcFunctional::RSCAN: return BsXcFunctional::RSCAN;
    }
    // Reached only for a value outside the listed enumerators.
    return std::nullopt;
}

// Whether the document's BS_XC_FUNCTIONAL is its XC_FUNCTIONAL again.
bool band_functional_repeats(const CastepParam& document) {
    // False when either keyword is unset, so set_keywords then never touches the band-structure
    // functional.
    if (!document.band_structure || !document.band_structure->bs_xc_functional) return false;
    if (!document.xc_correlation || !document.xc_correlation->xc_functional) return false;
    // BLYP gives none, which never equals a set value, so it never counts as repeated.
    return band_structure_form(document.xc_correlation->xc_functional->value) ==
           document.band_structure->bs_xc_functional->value;
}

}  // namespace

std::span<const std::string_view> keyword_texts() {
    // In the same order as the table.
    static const std::vector<std::string_view> texts = [] {
        std::vector<std::string_view> made;
        for (const Entry& entry : entries()) made.push_back(entry.text);
        return made;
    }();
    return texts;
}

std::optional<std::string_view> keyword_text(std::string_view name) {
    if (const Entry* entry = find_entry(name)) return entry->text;
    return std::nullopt;
}

std::optional<ValueKind> value_kind(std::string_view keyword) {
    if (const Entry* entry = find_entry(keyword)) return entry->kind;
    return std::nullopt;
}

std::span<const std::string_view> alternatives(std::string_view keyword) {
    // Each group holds keywords that give one setting in different ways; setting one clears the
    // rest.
    static constexpr std::string_view basis[] = {"BASIS_PRECISION", "CUT_OFF_ENERGY"};
    static constexpr std::string_view fine_grid[] = {"FINE_GMAX", "FINE_GRID_SCALE"};
    static constexpr std::string_view bands[] = {"NBANDS", "NEXTRA_BANDS", "PERC_EXTRA_BANDS"};
    static constexpr std::string_view bs_bands[] = {"BS_NBANDS", "BS_NEXTRA_BANDS", "BS_PERC_EXTRA_BANDS"};
    static constexpr std::string_view continuation[] = {"CONTINUATION", "REUSE"};
    static constexpr std::string_view backup[] = {"BACKUP_INTERVAL", "NUM_BACKUP_ITER"};
    static constexpr std::span<const std::string_view> groups[] = {basis,    fine_grid,    bands,
                                                                   bs_bands, continuation, backup};
    for (const auto group : groups) {
        for (const std::string_view member : group) {
            // Compared exactly, so the keyword must be the table's upper-case text.
            if (member == keyword) return group;
        }
    }
    // A keyword in no group gets an empty span.
    return {};
}

std::expected<void, std::string> check_keyword(std::string_view name, const ParamValue& value) {
    const Entry* entry = find_entry(name);
    if (entry == nullptr) return unknown_keyword(name);
    // With no document the setter only validates.
    return entry->set(nullptr, value);
}

std::expected<void, std::string> set_keyword(CastepParam& document, std::string_view name, const ParamValue& value) {
    const Entry* entry = find_entry(name);
    if (entry == nullptr) return unknown_keyword(name);
    // Checked first so a bad value leaves the document unchanged, alternatives included.
    if (auto checked = entry->set(nullptr, value); !checked) return checked;
    for (const std::string_view other : alternatives(entry->text)) {
        // Setting CUT_OFF_ENERGY, for example, resets BASIS_PRECISION before the new value is
        // stored.
        if (other != entry->text) find_entry(other)->clear(document);
    }
    return entry->set(&document, value);
}

std::expected<void, std::string> set_keywords(CastepParam& document, std::span<const KeywordSetting> settings) {
    // Taken before any setting is applied, from the document as it was.
    const bool band_functional_follows = band_functional_repeats(document);
    bool functional_set = false;
    bool band_functional_set = false;
    for (const KeywordSetting& setting : settings) {
        // Stops at the first failure; settings before it stay applied, and the error is prefixed
        // with the name as the caller wrote it.
        if (auto set = set_keyword(document, setting.name, setting.value); !set) {
            return std::unexpected(setting.name + ": " + set.error());
        }
        // keyword_text normalises case, so "xc_functional" counts as XC_FUNCTIONAL.
        const auto text = keyword_text(setting.name);
        functional_set = functional_set || text == "XC_FUNCTIONAL";
        band_functional_set = band_functional_set || text == "BS_XC_FUNCTIONAL";
    }
    // With XC_FUNCTIONAL and BS_XC_FUNCTIONAL both PBE, setting only XC_FUNCTIONAL to sX makes
    // BS_XC_FUNCTIONAL SHF; setting it to BLYP removes BS_XC_FUNCTIONAL.
    if (band_functional_follows && functional_set && !band_functional_set) {
        auto& band_functional = document.band_structure->bs_xc_functional;
        if (const auto form = band_structure_form(document.xc_correlation->xc_functional->value)) {
            band_functional = *form;
        } else {
            band_functional.reset();
        }
    }
    return {};
}

}  // namespace param
