// The .cell text of the spectral (band-structure and density-of-states)
// k-point sections.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell/writer.hpp"

namespace {

using namespace cell;

// Compile-time check that the path block and both spacing fields meet the writer's BlockDisplay
// and FieldDisplay concepts, which the display calls below are used with; a type that stops
// meeting them fails the build here, before any test runs.
static_assert(BlockDisplay<SpectralKpointPath> && FieldDisplay<SpectralKpointPathSpacing> &&
              FieldDisplay<SpectralKpointMPSpacing>);

TEST(SpectralWriter, PathBlockHasOnePointPerLineAndBreaksBetweenRuns) {
    // A break before the first point has nothing to break from and is not written.
    const SpectralKpointPath path{{{{0, 0, 0}, "GAMMA", true},
                                   {{0.5, 0, 0.5}, "X", false},
                                   {{0.375, 0.375, 0.75}, "K", true},
                                   {{-0.25, 1, 1.0 / 3}, "", false},
                                   {{100.5, -0.0, 0}, "W_2", true}}};
    // Each coordinate has 16 decimals in a field that keeps a column for the sign, so 100.5 widens
    // its line and -0.0 keeps its minus. A label follows as "! label", and the empty label writes
    // nothing. A true break flag puts a BREAK line before its point.
    EXPECT_EQ(to_string(path),
              "%BLOCK SPECTRAL_KPOINT_PATH\n"
              "  0.0000000000000000  0.0000000000000000  0.0000000000000000 ! GAMMA\n"
              "  0.5000000000000000  0.0000000000000000  0.5000000000000000 ! X\n"
              "BREAK\n"
              "  0.3750000000000000  0.3750000000000000  0.7500000000000000 ! K\n"
              " -0.2500000000000000  1.0000000000000000  0.3333333333333333\n"
              "BREAK\n"
              "100.5000000000000000 -0.0000000000000000  0.0000000000000000 ! W_2\n"
              "%ENDBLOCK SPECTRAL_KPOINT_PATH\n\n");
    // An empty path still writes both block lines and the trailing blank line.
    EXPECT_EQ(to_string(SpectralKpointPath{}), "%BLOCK SPECTRAL_KPOINT_PATH\n%ENDBLOCK SPECTRAL_KPOINT_PATH\n\n");
}

// Spacings print in their shortest decimal form, such as 0.025. Ang is left unwritten, while other
// units follow the number. append_text adds no blank line after a field.
TEST(SpectralWriter, SpacingLines) {
    std::string text;
    append_text(text, SpectralKpointPathSpacing{0.025, InvLengthUnit::Ang});
    append_text(text, SpectralKpointPathSpacing{0.05, InvLengthUnit::Bohr});
    append_text(text, SpectralKpointMPSpacing{0.03, InvLengthUnit::Ang});
    append_text(text, SpectralKpointMPSpacing{0.5, InvLengthUnit::Nanometer});
    EXPECT_EQ(text,
              "SPECTRAL_KPOINT_PATH_SPACING : 0.025\n"
              "SPECTRAL_KPOINT_PATH_SPACING : 0.05 1/\n"
              "SPECTRAL_KPOINT_MP_SPACING : 0.03\n"
              "SPECTRAL_KPOINT_MP_SPACING : 0.5 1/nm\n");
}

TEST(SpectralWriter, EntriesOfADocument) {
    IonicPositionBlock ions;
    ions.positions.push_back(IonicPosition{});
    ions.positions.back().element = periodic_table::ElementSymbol::Po;
    // In a document, each entry follows the positions in the order given, and a blank line follows
    // each field or block. The default positions block is written as POSITIONS_FRAC.
    const CellDocument document(
        LatticeParamBlock{LatticeCart{{{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}}}, LengthUnit::Ang}, ions,
        std::vector<CellEntries>{SpectralKpointPathSpacing{0.02, InvLengthUnit::Ang},
                                 SpectralKpointPath{{{{0, 0, 0}, "GAMMA", false}, {{0, 0.5, 0}, "X", false}}}});
    const std::string text = to_string(document);
    EXPECT_TRUE(text.ends_with("%ENDBLOCK POSITIONS_FRAC\n\n"
                               "SPECTRAL_KPOINT_PATH_SPACING : 0.02\n\n"
                               "%BLOCK SPECTRAL_KPOINT_PATH\n"
                               "  0.0000000000000000  0.0000000000000000  0.0000000000000000 ! GAMMA\n"
                               "  0.0000000000000000  0.5000000000000000  0.0000000000000000 ! X\n"
                               "%ENDBLOCK SPECTRAL_KPOINT_PATH\n\n"))
        << text;
}

}  // namespace
