#pragma once
// The text form of .param documents. Every keyword is one line: the keyword,
// " : " and the value. A record (sub-record, group or the whole document)
// walks its fields in order; each present field is one entry (a keyword line,
// or the text of a nested record, which may be empty), absent fields give
// nothing, and the entries are joined by single line feeds. A whole document
// ends with a line feed, as every text file should; the parts of one do not.
// Rendering is done in memory and cannot fail.

#include <concepts>
#include <optional>
#include <string>
#include <tuple>

#include "param/keyword.hpp"
#include "param/model.hpp"

namespace param {

// A record whose fields the writer walks.
template <class R>
concept Record = requires(const R& record) { record.fields(); };

// Types with a text form written by `append_display`.
template <class T>
concept Displayable = Record<T> || requires(const T& value, std::string& out) { value.append_to(out); };

namespace detail {

// Joins entries with single line feeds.
class Lines {
public:
    explicit Lines(std::string& out) : out_(out) {}
    // Starts the next entry and returns the text to append it to.
    std::string& next() {
        if (!first_) out_ += '\n';
        first_ = false;
        return out_;
    }

private:
    std::string& out_;
    bool first_ = true;
};

template <class T>
void append_entry(Lines& lines, const std::optional<T>& field);
void append_entry(Lines& lines, const Stop& stop);

template <class... Fields>
void append_entries(Lines& lines, const std::tuple<Fields...>& fields) {
    std::apply([&lines](const auto&... field) { (append_entry(lines, field), ...); }, fields);
}

}  // namespace detail

// Appends the display text of a value: a keyword's value text, or a record's lines.
template <Displayable T>
void append_display(std::string& out, const T& value) {
    if constexpr (Record<T>) {
        detail::Lines lines(out);
        detail::append_entries(lines, value.fields());
    } else {
        value.append_to(out);
    }
}

// The display text of a keyword value, a quantity, a sub-record, a group or a document.
template <Displayable T>
[[nodiscard]] std::string to_string(const T& value) {
    std::string out;
    append_display(out, value);
    return out;
}

// The whole .param text of a document, ending with a line feed (empty for a
// document without groups).
[[nodiscard]] std::string to_string(const CastepParam& document);

namespace detail {

template <class T>
void append_entry(Lines& lines, const std::optional<T>& field) {
    if (!field) return;
    std::string& out = lines.next();
    if constexpr (KeywordDisplay<T>) {
        field->append_output(out);
    } else {
        append_display(out, *field);
    }
}

inline void append_entry(Lines& lines, const Stop& stop) {
    if (stop) stop.append_output(lines.next());
}

}  // namespace detail

}  // namespace param
