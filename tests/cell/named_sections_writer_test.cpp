// Cell documents with sections given by name (keyword lines, blocks of
// text, sections carried over as written) among the tool's own entries.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cell/writer.hpp"

namespace {

using namespace cell;
using periodic_table::ElementSymbol;

// The entries are written after the lattice and positions in the order given to the constructor.
// Keyword lines print as "NAME : value", or as the bare name when the value is empty. Text blocks
// get upper-case %BLOCK and %ENDBLOCK lines and a blank line after, even with no lines inside. The
// verbatim section is copied byte for byte, with its own case and comment. FixCom prints as a
// keyword line.
TEST(CellWriter, SectionsGivenByNameAmongOtherEntries) {
    const LatticeParamBlock lattice{LatticeCart{{{{4.0, 0.0, 0.0}, {0.0, 4.0, 0.0}, {0.0, 0.0, 4.0}}}},
                                    LengthUnit::Ang};
    CellDocument document(lattice,
                          IonicPositionBlock{{{ElementSymbol::Fe, {0.0, 0.0, 0.0}, std::nullopt}},
                                             PositionsKeywords::POSITIONS_FRAC, false, LengthUnit::Ang},
                          std::vector<CellEntries>{
                              KeywordLine{"SYMMETRY_TOL", "0.01 ang"},
                              KeywordLine{"SYMMETRY_GENERATE", ""},
                              TextBlock{"EXTERNAL_PRESSURE", {"GPa", "10 0 0", "10 0", "10"}},
                              TextBlock{"IONIC_CONSTRAINTS", {}},
                              VerbatimSection{"HUBBARD_U", "%block hubbard_u  ! U\neV\n\nFe d: 6\n%endblock hubbard_u\n"},
                              FixCom{true},
                          });
    // Cutting at the first entry name drops the lattice and positions text from the comparison. If
    // the name were absent, find would give npos and substr would throw std::out_of_range instead
    // of failing the expectation.
    EXPECT_EQ(to_string(document).substr(to_string(document).find("SYMMETRY_TOL")), R"(SYMMETRY_TOL : 0.01 ang

SYMMETRY_GENERATE

%BLOCK EXTERNAL_PRESSURE
GPa
10 0 0
10 0
10
%ENDBLOCK EXTERNAL_PRESSURE


%BLOCK IONIC_CONSTRAINTS
%ENDBLOCK IONIC_CONSTRAINTS


%block hubbard_u  ! U
eV

Fe d: 6
%endblock hubbard_u

FIX_COM : true
)");
    std::vector<std::string_view> names;
    // entry_name gives typed entries such as FixCom the same keyword their writer prints, so all
    // six kinds list alike.
    for (const CellEntries& entry : *document.entries) names.push_back(entry_name(entry));
    EXPECT_EQ(names, (std::vector<std::string_view>{"SYMMETRY_TOL", "SYMMETRY_GENERATE", "EXTERNAL_PRESSURE",
                                                    "IONIC_CONSTRAINTS", "HUBBARD_U", "FIX_COM"}));
}

}  // namespace
