#pragma once
// Chemical elements: the identifier `ElementSymbol` (numeric value = atomic
// number), its text form in both directions, and the fixed table of per-element
// data the program needs (default pseudopotential file, mass, LCAO states, spin).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>


namespace periodic_table {

enum class ElementSymbol : std::uint8_t {
    H = 1,
    He = 2,
    Li = 3,
    Be = 4,
    B = 5,
    C = 6,
    N = 7,
    O = 8,
    F = 9,
    Ne = 10,
    Na = 11,
    Mg = 12,
    Al = 13,
    Si = 14,
    P = 15,
    S = 16,
    Cl = 17,
    Ar = 18,
    K = 19,
    Ca = 20,
    Sc = 21,
    Ti = 22,
    V = 23,
    Cr = 24,
    Mn = 25,
    Fe = 26,
    Co = 27,
    Ni = 28,
    Cu = 29,
    Zn = 30,
    Ga = 31,
    Ge = 32,
    As = 33,
    Se = 34,
    Br = 35,
    Kr = 36,
    Rb = 37,
    Sr = 38,
    Y = 39,
    Zr = 40,
    Nb = 41,
    Mo = 42,
    Tc = 43,
    Ru = 44,
    Rh = 45,
    Pd = 46,
    Ag = 47,
    Cd = 48,
    In = 49,
    Sn = 50,
    Sb = 51,
    Te = 52,
    I = 53,
    Xe = 54,
    Cs = 55,
    Ba = 56,
    La = 57,
    Ce = 58,
    Pr = 59,
    Nd = 60,
    Pm = 61,
    Sm = 62,
    Eu = 63,
    Gd = 64,
    Tb = 65,
    Dy = 66,
    Ho = 67,
    Er = 68,
    Tm = 69,
    Yb = 70,
    Lu = 71,
    Hf = 72,
    Ta = 73,
    W = 74,
    Re = 75,
    Os = 76,
    Ir = 77,
    Pt = 78,
    Au = 79,
    Hg = 80,
    Tl = 81,
    Pb = 82,
    Bi = 83,
    Po = 84,
    At = 85,
    Rn = 86,
    Fr = 87,
    Ra = 88,
    Ac = 89,
    Th = 90,
    Pa = 91,
    U = 92,
    Np = 93,
    Pu = 94,
    Am = 95,
    Cm = 96,
    Bk = 97,
    Cf = 98,
    Es = 99,
    Fm = 100,
    Md = 101,
    No = 102,
    Lr = 103
};

inline constexpr std::size_t ELEMENT_COUNT = 103;

struct Element {
    std::string_view potential_file;
    double mass;  // unified atomic mass units
    ElementSymbol symbol;
    std::uint8_t atomic_number;
    std::uint8_t lcao_states;
    std::uint8_t spin;
};

extern const std::array<Element, ELEMENT_COUNT> ELEMENT_TABLE;

// The table row of `symbol`.
[[nodiscard]] const Element& get_by_symbol(ElementSymbol symbol);

// The chemical symbol ("H", "He", ..., "Lr").
[[nodiscard]] std::string_view to_string(ElementSymbol symbol);

[[nodiscard]] constexpr std::uint8_t atomic_number(ElementSymbol symbol) {
    return static_cast<std::uint8_t>(symbol);
}

// An element from its exact symbol ("Fe") or its atomic number in decimal
// without sign or leading zeros ("26"); nothing for any other text.
[[nodiscard]] std::optional<ElementSymbol> from_str(std::string_view text);

}  // namespace periodic_table
