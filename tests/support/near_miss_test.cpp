/*
 * Checks support::near_miss against a table of typed words and candidate lists, each row giving
 * the suggestion expected or an empty string for none. The rows cover case-folded edit distance
 * within a limit that grows with the word's length, ties settled by candidate order, a word that
 * is the leading whole words of a candidate, and words that must get no suggestion. A last case
 * checks that a very long word gets nothing even with a candidate one edit away.
 */
#include "support/near_miss.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(NearMiss, TableOfCases) {
    const std::vector<std::string_view> keys = {"spin", "spin_polarised", "spin_orbit", "spacing",
                                                "dos_path_spacing", "level", "round_to", "geometry"};
    const std::vector<std::string_view> functionals = {"LDA", "PBE", "PBESOL", "PBE0", "RSCAN"};
    const std::vector<std::string_view> blocks = {"LATTICE_CART", "LATTICE_ABC", "POSITIONS_FRAC", "POSITIONS_ABS",
                                                  "SPECIES_MASS", "SPECIES_POT", "SPECIES_LCAO_STATES"};
    const std::vector<std::string_view> elements = {"F", "Fe", "Fr", "Ne", "Te"};
    // Worked against the limit: "spinn" has five characters, so one edit is allowed and dropping
    // an n gives "spin"; "PBE1" has four, allowing one, and both "PBE" (one deletion) and "PBE0"
    // (one substitution) qualify, so "PBE", listed first, wins. The last row is five bytes with a
    // trailing NUL, one deletion from "spin".
    const struct {
        std::string_view word;
        // Held by reference, so the candidate lists above must outlive this array.
        const std::vector<std::string_view>& candidates;
        std::string_view meant;  // empty: no suggestion
    } cases[] = {
        // Within max(1, length / 4) edits, case folded: the nearest, the first among equals.
        {"spinn", keys, "spin"},
        {"levle", keys, "level"},
        {"spacng", keys, "spacing"},
        {"SPIN_POLARIZED", keys, "spin_polarised"},
        {"PBEsoll", functionals, "PBESOL"},
        {"pbe", functionals, "PBE"},
        {"PBE1", functionals, "PBE"},
        {"LATICE_CART", blocks, "LATTICE_CART"},
        {"positions_fric", blocks, "POSITIONS_FRAC"},
        {"SPECIES_MSAS", blocks, "SPECIES_MASS"},
        {"LATTICE_CRAT", blocks, "LATTICE_CART"},
        {"FE", elements, "Fe"},
        {"Fx", elements, "F"},
        // The typed word is the candidate's first whole words.
        {"round", keys, "round_to"},
        {"dos_path", keys, "dos_path_spacing"},
        {"SPECIES", blocks, "SPECIES_MASS"},
        {"species_lcao", blocks, "SPECIES_LCAO_STATES"},
        {"LATTICE", blocks, "LATTICE_CART"},
        // Never a shorter name the word contains, nor a word begun.
        {"spin_orbit_coupling", keys, ""},
        {"kpoint_spacing", keys, ""},
        {"path_spacing", keys, ""},
        {"geom", keys, ""},
        {"spi", keys, "spin"},
        {"POSITIONS_FRAC_PRODUCT", blocks, ""},
        {"HUBBARD_U", blocks, ""},
        {"SPECIES_Q", blocks, ""},
        {"SPECIES_GAMMA", blocks, ""},
        {"xyz", functionals, ""},
        {"", keys, ""},
        {std::string_view("spin\0", 5), keys, "spin"},
    };
    for (const auto& c : cases) {
        const auto meant = support::near_miss(c.word, c.candidates);
        // value_or("") maps "no suggestion" onto the empty meant string, so one comparison serves
        // both kinds of row.
        EXPECT_EQ(meant.value_or(""), c.meant) << c.word;
    }
    // A word of thousands of characters is no typing mistake.
    const std::string long_word(300, 'a');
    // The second candidate is the word with one character dropped, a single edit, so the refusal
    // comes from the word's length and not from its distance.
    const std::vector<std::string_view> long_candidates = {long_word, std::string_view(long_word).substr(1)};
    // The optional converts to false when it holds no suggestion.
    EXPECT_FALSE(support::near_miss(long_word, long_candidates));
}

}  // namespace
