/*
 * Holds the per-element data as a compile-time table whose row i belongs to atomic number i + 1,
 * and converts between ElementSymbol values and text. Lookups by element index the table or the
 * symbol texts by atomic number minus one. Text is parsed either as a decimal atomic number or
 * through a slot table built at compile time from the symbol texts. A static_assert ties the row
 * order to the enum values, so no lookup has to search.
 */
#include "periodic_table/element.hpp"


namespace periodic_table {

namespace {

// Each row gives, in order, the default pseudopotential file name, the mass in unified atomic mass
// units, the symbol, the atomic number, the number of LCAO states and the spin. For example, the
// Fe row reads Fe_00PBE.uspcc, 55.847..., Fe, 26, 3 LCAO states and spin 4. Rows must stay in
// atomic-number order, which rows_in_order checks.
constexpr std::array<Element, ELEMENT_COUNT> TABLE = {{
    Element{"H_00PBE.usp", 1.0080000162, ElementSymbol::H, 1, 1, 0},
    Element{"He_00.usp", 4.0029997826, ElementSymbol::He, 2, 1, 0},
    Element{"Li_00PBE.usp", 6.9400000572, ElementSymbol::Li, 3, 2, 0},
    Element{"Be_00PBE.usp", 9.0120000839, ElementSymbol::Be, 4, 2, 0},
    Element{"B_00PBE.usp", 10.8100004196, ElementSymbol::B, 5, 2, 0},
    Element{"C_00PBE.usp", 12.0109996796, ElementSymbol::C, 6, 2, 0},
    Element{"N_00PBE.usp", 14.0069999695, ElementSymbol::N, 7, 2, 0},
    Element{"O_00PBE.usp", 15.9989995956, ElementSymbol::O, 8, 2, 0},
    Element{"F_00PBE.usp", 18.9979991913, ElementSymbol::F, 9, 2, 0},
    Element{"Ne_00.usp", 20.1790008545, ElementSymbol::Ne, 10, 2, 0},
    Element{"Na_00PBE.usp", 22.9899997711, ElementSymbol::Na, 11, 4, 0},
    Element{"Mg_00PW91.usp", 24.3050003052, ElementSymbol::Mg, 12, 3, 0},
    Element{"Al_00PBE.usp", 26.982000351, ElementSymbol::Al, 13, 2, 0},
    Element{"Si_00PBE.usp", 28.0849990845, ElementSymbol::Si, 14, 2, 0},
    Element{"P_00PBE.usp", 30.9740009308, ElementSymbol::P, 15, 2, 0},
    Element{"S_00PBE.usp", 32.0600013733, ElementSymbol::S, 16, 2, 0},
    Element{"Cl_00PBE.usp", 35.452999115, ElementSymbol::Cl, 17, 2, 0},
    Element{"Ar_00.usp", 39.9480018616, ElementSymbol::Ar, 18, 2, 0},
    Element{"K_00PBE.usp", 39.0979995728, ElementSymbol::K, 19, 4, 0},
    Element{"Ca_00PBE.usp", 40.0800018311, ElementSymbol::Ca, 20, 4, 0},
    Element{"Sc_00PBE.usp", 44.9560012817, ElementSymbol::Sc, 21, 5, 0},
    Element{"Ti_00PBE.usp", 47.9000015259, ElementSymbol::Ti, 22, 5, 0},
    Element{"V_00PBE.usp", 50.9410018921, ElementSymbol::V, 23, 5, 2},
    Element{"Cr_00PBE.usp", 51.9959983826, ElementSymbol::Cr, 24, 5, 3},
    Element{"Mn_00PBE.uspcc", 54.9379997253, ElementSymbol::Mn, 25, 3, 5},
    Element{"Fe_00PBE.uspcc", 55.8470001221, ElementSymbol::Fe, 26, 3, 4},
    Element{"Co_00PBE.uspcc", 58.9329986572, ElementSymbol::Co, 27, 3, 3},
    Element{"Ni_00PBE.uspcc", 58.7099990845, ElementSymbol::Ni, 28, 3, 2},
    Element{"Cu_00PBE.usp", 63.5460014343, ElementSymbol::Cu, 29, 3, 1},
    Element{"Zn_00PBE.usp", 65.3799972534, ElementSymbol::Zn, 30, 4, 0},
    Element{"Ga_00PBE.usp", 69.7350006104, ElementSymbol::Ga, 31, 4, 0},
    Element{"Ge_00PBE.usp", 72.5899963379, ElementSymbol::Ge, 32, 3, 0},
    Element{"As_00PBE.usp", 74.9219970703, ElementSymbol::As, 33, 3, 0},
    Element{"Se_00.usp", 78.9599990845, ElementSymbol::Se, 34, 3, 0},
    Element{"Br_00PBE.usp", 79.9039993286, ElementSymbol::Br, 35, 3, 0},
    Element{"Kr_00.usp", 83.8000030518, ElementSymbol::Kr, 36, 3, 0},
    Element{"Rb_00PBE.usp", 85.4680023193, ElementSymbol::Rb, 37, 4, 0},
    Element{"Sr_00PBE.usp", 87.6200027466, ElementSymbol::Sr, 38, 4, 0},
    Element{"Y_00PBE.uspcc", 88.90599823, ElementSymbol::Y, 39, 3, 0},
    Element{"Zr_00PBE.usp", 91.2200012207, ElementSymbol::Zr, 40, 5, 0},
    Element{"Nb_00PBE.usp", 92.90599823, ElementSymbol::Nb, 41, 5, 1},
    Element{"Mo_00PBE.usp", 95.9400024414, ElementSymbol::Mo, 42, 5, 2},
    Element{"Tc_00PBE.usp", 98.90599823, ElementSymbol::Tc, 43, 5, 3},
    Element{"Ru_00PBE.usp", 101.0699996948, ElementSymbol::Ru, 44, 5, 5},
    Element{"Rh_00PBE.usp", 102.90599823, ElementSymbol::Rh, 45, 3, 4},
    Element{"Pd_00PBE.usp", 106.4000015259, ElementSymbol::Pd, 46, 3, 2},
    Element{"Ag_00PBE.usp", 107.8679962158, ElementSymbol::Ag, 47, 3, 0},
    Element{"Cd_00PBE.usp", 112.4100036621, ElementSymbol::Cd, 48, 4, 0},
    Element{"In_00PBE.usp", 114.8199996948, ElementSymbol::In, 49, 4, 0},
    Element{"Sn_00PBE.usp", 118.6900024414, ElementSymbol::Sn, 50, 3, 0},
    Element{"Sb_00PBE.usp", 121.75, ElementSymbol::Sb, 51, 3, 0},
    Element{"Te_00PBE.usp", 127.5999984741, ElementSymbol::Te, 52, 3, 0},
    Element{"I_00PBE.usp", 126.9039993286, ElementSymbol::I, 53, 3, 0},
    Element{"Xe_00.usp", 131.3000030518, ElementSymbol::Xe, 54, 3, 0},
    Element{"Cs_00PBE.usp", 132.9049987793, ElementSymbol::Cs, 55, 4, 0},
    Element{"Ba_00PBE.usp", 137.3300018311, ElementSymbol::Ba, 56, 4, 0},
    Element{"La_00PBE.usp", 138.9049987793, ElementSymbol::La, 57, 6, 0},
    Element{"Ce_00PBE.usp", 140.1199951172, ElementSymbol::Ce, 58, 6, 1},
    Element{"Pr_00.usp", 140.9080047607, ElementSymbol::Pr, 59, 6, 2},
    Element{"Nd_00.usp", 144.2400054932, ElementSymbol::Nd, 60, 6, 3},
    Element{"Pm_00.usp", 147.0, ElementSymbol::Pm, 61, 6, 4},
    Element{"Sm_00.usp", 150.3999938965, ElementSymbol::Sm, 62, 6, 5},
    Element{"Eu_00.usp", 151.9600067139, ElementSymbol::Eu, 63, 6, 6},
    Element{"Gd_00.usp", 157.25, ElementSymbol::Gd, 64, 6, 7},
    Element{"Tb_00.usp", 158.9250030518, ElementSymbol::Tb, 65, 6, 6},
    Element{"Dy_00.usp", 162.5, ElementSymbol::Dy, 66, 6, 5},
    Element{"Ho_00PBE.usp", 164.9299926758, ElementSymbol::Ho, 67, 6, 4},
    Element{"Er_00.usp", 167.2599945068, ElementSymbol::Er, 68, 6, 3},
    Element{"Tm_00.usp", 168.9340057373, ElementSymbol::Tm, 69, 6, 2},
    Element{"Yb_00PBE.usp", 173.0399932861, ElementSymbol::Yb, 70, 6, 1},
    Element{"Lu_00.usp", 174.9700012207, ElementSymbol::Lu, 71, 4, 0},
    Element{"Hf_00PBE.uspcc", 178.4900054932, ElementSymbol::Hf, 72, 3, 0},
    Element{"Ta_00PBE.usp", 180.9479980469, ElementSymbol::Ta, 73, 3, 1},
    Element{"W_00PBE.usp", 183.8500061035, ElementSymbol::W, 74, 5, 2},
    Element{"Re_00PBE.usp", 186.2070007324, ElementSymbol::Re, 75, 5, 3},
    Element{"Os_00PBE.usp", 190.1999969482, ElementSymbol::Os, 76, 5, 5},
    Element{"Ir_00PBE.usp", 192.2200012207, ElementSymbol::Ir, 77, 3, 4},
    Element{"Pt_00PBE.usp", 195.0899963379, ElementSymbol::Pt, 78, 3, 4},
    Element{"Au_00PBE.usp", 196.966003418, ElementSymbol::Au, 79, 3, 2},
    Element{"Hg_00PBE.usp", 200.5899963379, ElementSymbol::Hg, 80, 4, 0},
    Element{"Tl_00PBE.usp", 204.3699951172, ElementSymbol::Tl, 81, 4, 0},
    Element{"Pb_00PBE.usp", 207.1999969482, ElementSymbol::Pb, 82, 4, 0},
    Element{"Bi_00PBE.usp", 208.9799957275, ElementSymbol::Bi, 83, 3, 0},
    Element{"Po_00.usp", 209.0, ElementSymbol::Po, 84, 3, 0},
    Element{"At_00.usp", 210.0, ElementSymbol::At, 85, 3, 0},
    Element{"Rn_00.usp", 222.0, ElementSymbol::Rn, 86, 3, 0},
    Element{"Fr_00.usp", 223.0, ElementSymbol::Fr, 87, 4, 0},
    Element{"Ra_00.usp", 226.0, ElementSymbol::Ra, 88, 4, 0},
    Element{"Ac_00.recpot", 227.0, ElementSymbol::Ac, 89, 4, 0},
    Element{"Th_00.usp", 232.0379943848, ElementSymbol::Th, 90, 6, 1},
    Element{"Pa_00.usp", 231.0, ElementSymbol::Pa, 91, 6, 2},
    Element{"U_00PBE.usp", 238.029006958, ElementSymbol::U, 92, 6, 3},
    Element{"Np_00.usp", 237.0, ElementSymbol::Np, 93, 6, 4},
    Element{"Pu_00PBE.usp", 244.0, ElementSymbol::Pu, 94, 6, 5},
    Element{"Am_00.usp", 243.0, ElementSymbol::Am, 95, 6, 6},
    Element{"Cm_00PBE.usp", 247.0, ElementSymbol::Cm, 96, 6, 7},
    Element{"Bk_00.usp", 247.0, ElementSymbol::Bk, 97, 6, 6},
    Element{"Cf_00.usp", 251.0, ElementSymbol::Cf, 98, 6, 5},
    Element{"Es_00.usp", 252.0, ElementSymbol::Es, 99, 6, 4},
    Element{"Fm_00.usp", 257.0, ElementSymbol::Fm, 100, 6, 3},
    Element{"Md_00.usp", 258.0, ElementSymbol::Md, 101, 6, 2},
    Element{"No_00.usp", 259.0, ElementSymbol::No, 102, 6, 1},
    Element{"Lr_00.usp", 262.0, ElementSymbol::Lr, 103, 5, 0},
}};

// Row i is the element of atomic number i + 1, so that a symbol indexes its row.
constexpr bool rows_in_order() {
    // Checking both the enum value and the stored number catches a row moved out of place as well
    // as a row whose two fields disagree; the row at index 25, for example, must hold both Fe and
    // 26.
    for (std::size_t i = 0; i < TABLE.size(); ++i) {
        if (atomic_number(TABLE[i].symbol) != i + 1 || TABLE[i].atomic_number != i + 1) return false;
    }
    return true;
}
// Evaluated at compile time, so a misordered or mislabelled row stops the build instead of making
// get_by_symbol return the wrong element.
static_assert(rows_in_order());

}  // namespace

// TABLE stays constexpr for the check above; this is the copy with external linkage that the
// header declares extern, and it has the same rows.
const std::array<Element, ELEMENT_COUNT> ELEMENT_TABLE = TABLE;

namespace {

// Symbol texts in atomic-number order, so entry i is the text of atomic number i + 1. to_string
// reads this array by index and SYMBOL_INDEX is built from it, so its order must match the enum.
constexpr std::array<std::string_view, ELEMENT_COUNT> SYMBOL_TEXTS = {{
    "H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si", "P", "S", "Cl", "Ar", "K",
    "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb",
    "Sr", "Y", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I", "Xe", "Cs",
    "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W", "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr"}};

// A symbol is one upper-case ASCII letter and at most one lower-case one, so
// its letters index a table of atomic numbers directly: 26 first letters times
// 27 seconds (none, a to z). Any other text gets a slot past the end.
constexpr std::size_t SYMBOL_SLOTS = 26 * 27;

// For "Fe": ('F' - 'A') * 27 + ('e' - 'a' + 1) = 5 * 27 + 5 = 140; for "H" the second part is 0,
// giving 7 * 27 = 189. The largest slot, "Zz", is 25 * 27 + 26 = 701, one below SYMBOL_SLOTS.
constexpr std::size_t symbol_slot(std::string_view text) {
    // Case matters: "fe" fails here and "FE" fails below, and both come back as SYMBOL_SLOTS.
    if (text.empty() || text.size() > 2 || text[0] < 'A' || text[0] > 'Z') return SYMBOL_SLOTS;
    std::size_t second = 0;
    if (text.size() == 2) {
        if (text[1] < 'a' || text[1] > 'z') return SYMBOL_SLOTS;
        // Shifted by one so that 0 stays free for a one-letter symbol, which keeps "H" and "Ha" in
        // different slots.
        second = static_cast<std::size_t>(text[1] - 'a') + 1;
    }
    return static_cast<std::size_t>(text[0] - 'A') * 27 + second;
}

// Atomic number by slot; 0 where no element has that symbol.
constexpr std::array<std::uint8_t, SYMBOL_SLOTS> SYMBOL_INDEX = [] {
    // The braces zero every slot, so any slot that no symbol writes reads as 0, which from_str
    // treats as no element.
    std::array<std::uint8_t, SYMBOL_SLOTS> index{};
    for (std::size_t i = 0; i < SYMBOL_TEXTS.size(); ++i) {
        // Stores i + 1, the atomic number; it fits in uint8_t because there are 103 elements.
        index[symbol_slot(SYMBOL_TEXTS[i])] = static_cast<std::uint8_t>(i + 1);
    }
    return index;
}();

}  // namespace

// The row index is the atomic number minus one, so Fe (26) reads row 25.
const Element& get_by_symbol(ElementSymbol symbol) {
    // Every value of ElementSymbol is an atomic number of the table.
    return ELEMENT_TABLE[static_cast<std::size_t>(atomic_number(symbol)) - 1];
}

std::string_view to_string(ElementSymbol symbol) {
    // Converting to size_t before subtracting makes a value of 0 wrap to the largest size_t. That
    // value, and any value above 103, fails the bound and gives "?" rather than reading outside
    // the array.
    const auto index = static_cast<std::size_t>(atomic_number(symbol)) - 1;
    return index < SYMBOL_TEXTS.size() ? SYMBOL_TEXTS[index] : std::string_view("?");
}

std::optional<ElementSymbol> from_str(std::string_view text) {
    // Text that starts with a digit 1 to 9 and has at most three characters is read as an atomic
    // number. A leading 0, including "0" itself, skips this branch and then fails the symbol
    // lookup, because '0' is not a capital letter.
    if (!text.empty() && text.size() <= 3 && text.front() >= '1' && text.front() <= '9') {
        unsigned value = 0;
        for (char c : text) {
            // Any non-digit, as in "2a", gives nothing at once rather than falling back to the
            // symbol lookup.
            if (c < '0' || c > '9') return std::nullopt;
            // There are at most three digits, so value stays below 1000 and cannot overflow.
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        // "26" gives Fe. "104" or "999" pass the digit loop but fail this range test and reach the
        // final nullopt, because the else branch is skipped.
        if (value >= 1 && value <= ELEMENT_COUNT) return static_cast<ElementSymbol>(value);
    } else if (const std::size_t slot = symbol_slot(text); slot < SYMBOL_INDEX.size() && SYMBOL_INDEX[slot] != 0) {
        return static_cast<ElementSymbol>(SYMBOL_INDEX[slot]);
    }
    return std::nullopt;
}

}  // namespace periodic_table
