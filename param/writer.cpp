/*
 * Writes the value texts that need code of their own: reals in one of three notations, the
 * continuation target, the checkpoint choice and the XC_DEFINITION block. It also writes a whole
 * document with its final line feed.
 */
#include "param/writer.hpp"

#include "support/number_text.hpp"

namespace param {

namespace {
constexpr int real_decimals = 15;
constexpr std::size_t real_width = 20;
}  // namespace

void append_real(std::string& out, Real value, Notation notation) {
    switch (notation) {
        // Fixed and exponent notation use 15 decimals in a field of 20 characters; shortest
        // notation takes neither.
        case Notation::Fixed: support::append_fixed(out, value, real_decimals, real_width); return;
        case Notation::Exponent: support::append_exponent(out, value, real_decimals, real_width); return;
        case Notation::Shortest: support::append_shortest(out, value); return;
    }
}

void append_value(std::string& out, const ContinuationTarget& target) {
    if (const auto* file = std::get_if<Text>(&target)) {
        out += *file;
    } else {
        out += "Default";
    }
}

void append_value(std::string& out, const WriteCheckpoint& checkpoint) {
    if (const auto* option = std::get_if<WriteCheckpointOption>(&checkpoint)) {
        // The option's kind and value are appended with nothing between them.
        out += to_string(option->kind);
        out += to_string(option->value);
    } else {
        out += to_string(std::get<WriteCheckpointValue>(checkpoint));
    }
}

void XCDefinition::append_to(std::string& out) const {
    detail::Lines lines(out);
    lines.next() += "%BLOCK xc_definition";
    // The functional lines are one entry, present even when empty.
    std::string& functional_lines = lines.next();
    for (std::size_t i = 0; i < functionals.size(); ++i) {
        if (i > 0) functional_lines += '\n';
        functionals[i].append_output(functional_lines);
    }
    detail::append_entries(lines, options());
    lines.next() += "%ENDBLOCK xc_definition";
}

std::string to_string(const CastepParam& document) {
    std::string out;
    append_display(out, document);
    // An empty document stays empty rather than becoming a lone line feed.
    if (!out.empty()) out += '\n';
    return out;
}

}  // namespace param
