#pragma once
// The whole text of a written task cell: the structure's lattice and
// positions as written, the sections every task cell holds, and the three
// species blocks from their rows. One place, so that tests that compare whole
// written cells do not each spell out the fixed sections.

#include <string>

namespace test_support {

// `structure` is the written lattice and positions blocks, each followed by
// an empty line; `masses`, `pots` and `lcao` are the rows of the species
// blocks, each ending with a line feed.
inline std::string task_cell(const std::string& structure, const std::string& masses, const std::string& pots,
                             const std::string& lcao, bool dos) {
    return structure + "KPOINT_MP_SPACING : 0.07 \n\n" + (dos ? "BS_KPOINT_PATH_SPACING : 0.07\n\n" : "") +
           "FIX_ALL_CELL : true\n\nFIX_COM : false\n\n"
           "%BLOCK IONIC_CONSTRAINTS\n%ENDBLOCK IONIC_CONSTRAINTS\n\n\n"
           "%BLOCK EXTERNAL_EFIELD\n    0.0000000000    0.0000000000    0.0000000000\n%ENDBLOCK EXTERNAL_EFIELD\n\n\n"
           "%BLOCK EXTERNAL_PRESSURE\n"
           "    0.0000000000    0.0000000000    0.0000000000\n"
           "                    0.0000000000    0.0000000000\n"
           "                                    0.0000000000\n"
           "%ENDBLOCK EXTERNAL_PRESSURE\n\n\n"
           "%BLOCK SPECIES_MASS\n" + masses + "%ENDBLOCK SPECIES_MASS\n\n\n"
           "%BLOCK SPECIES_POT\n" + pots + "%ENDBLOCK SPECIES_POT\n\n\n"
           "%BLOCK SPECIES_LCAO_STATES\n" + lcao + "%ENDBLOCK SPECIES_LCAO_STATES\n\n";
}

}  // namespace test_support
