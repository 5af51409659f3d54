#pragma once
// The rock-salt structure most seeding and end-to-end tests work on, and
// stand-in pseudopotential files for its elements whose FINE hints (340 and
// 400) give a cutoff of max(380, 440) = 440.

#include <string>

#include "common/temp_dir.hpp"

namespace test_support {

inline const std::string NACL_CELL =
    "%BLOCK LATTICE_CART\n"
    "5.6 0 0\n0 5.6 0\n0 0 5.6\n"
    "%ENDBLOCK LATTICE_CART\n"
    "%BLOCK POSITIONS_FRAC\n"
    "Na 0 0 0\n"
    "Cl 0.5 0.5 0.5\n"
    "%ENDBLOCK POSITIONS_FRAC\n";

inline void add_nacl_potentials(const TempDir& dir) {
    dir.write("Na_00PBE.usp", "  200 COARSE\n  300 MEDIUM\n  340 FINE\n");
    dir.write("Cl_00PBE.usp", "  250 COARSE\n  350 MEDIUM\n  400 FINE\n");
}

}  // namespace test_support
