#!/usr/bin/env python3
"""Writes a working folder for castep-prep: N structure files and the
stand-in pseudopotential files they need.

The structures are a mixture of what a high-throughput study feeds the tool:
2 to 64 atoms of one to four elements drawn from most of the periodic table,
about one in ten with a lanthanide (so the run switches them to ensemble DFT),
a few actinides, and one large supercell (512 to 2,048 atoms) in every 500.
No two atoms are closer than 0.72 Å (the run refuses atoms closer than
0.5 Å): each sits in a cell of its own of a grid over the lattice, which is
grown where it is too thin for the grid.
The text varies the way hand-written and exported files do: Cartesian or
length-and-angle lattices, fractional or absolute positions, upper or lower
case keywords, comments, units, SPIN= tags, k-point fields, species blocks.

A stand-in pseudopotential file is a short text header holding the suggested
cutoff energies on lines such as " 340 FINE", named as the element table
names it (read from periodic_table/element.cpp, so the two never disagree).

With --atoms A every structure has exactly A atoms instead (one structure of
100,000 atoms is the large-file case). With --format res the structures are
written as AIRSS .res files instead (the same elements and numbers of atoms
for the same seed): a TITL line with energy and pressure, up to 20 REM lines,
a CELL line of lengths and angles, fractional positions with 6 or 13 decimals
and, in half of them, a spin column. The output is the same for the same
arguments.

    bench/make_bench_folder.py OUT_DIR N [--seed S] [--atoms A] [--format cell|res]
"""

import argparse
import math
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ELEMENT_SOURCE = os.path.join(HERE, "..", "periodic_table", "element.cpp")

ANIONS = ["O", "S", "N", "F", "Cl", "Se", "Br", "I", "C", "H", "P", "Te", "As"]
CATIONS = ["Li", "Na", "K", "Rb", "Cs", "Be", "Mg", "Ca", "Sr", "Ba", "Al", "Ga", "In", "Sn", "Pb",
           "Bi", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Y", "Zr", "Nb", "Mo", "Ru",
           "Rh", "Pd", "Ag", "Cd", "Hf", "Ta", "W", "Re", "Os", "Ir", "Pt", "Au", "Sc", "Ge", "Sb",
           "B", "Si", "Tl", "Hg", "Tc"]
LANTHANIDES = ["La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu"]
ACTINIDES = ["Th", "U", "Np", "Pu", "Am"]
MAGNETIC = {"V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Ce", "Nd", "Sm", "Gd", "Dy", "U"}


def table_files():
    """Element symbol -> pseudopotential file name, from the element table."""
    with open(ELEMENT_SOURCE, encoding="utf-8") as source:
        text = source.read()
    pairs = re.findall(r'"([^"]+)", [^,]*, ElementSymbol::(\w+),', text)
    if len(pairs) < 100:
        sys.exit(f"could not read the element table from {ELEMENT_SOURCE}")
    return {symbol: file for file, symbol in pairs}


def stand_in(symbol, z):
    """A pseudopotential header with cutoff hints that vary by element."""
    fine = 280 + (z * 37) % 300
    return (
        "START COMMENT\n"
        f" {fine - 120} COARSE\n"
        f" {fine - 60} MEDIUM\n"
        f" {fine} FINE\n"
        f" {fine + 150} EXTREME\n"
        "\n"
        "   ============================================================\n"
        "   | Stand-in pseudopotential header written for the           |\n"
        "   | castep-prep benchmark; it is NOT a usable pseudopotential.|\n"
        f"   | Element: {symbol}\n"
        "   ============================================================\n"
        "END COMMENT\n"
    )


def choose_elements(rng, count):
    """`count` distinct elements: cations first, then anions."""
    elements = []
    roll = rng.random()
    if roll < 0.10:
        elements.append(rng.choice(LANTHANIDES))
    elif roll < 0.12:
        elements.append(rng.choice(ACTINIDES))
    while len(elements) < count:
        pool = ANIONS if len(elements) == count - 1 and rng.random() < 0.8 else CATIONS + ANIONS
        symbol = rng.choice(pool)
        if symbol not in elements:
            elements.append(symbol)
    return elements


def split_atoms(rng, atoms, species):
    """Numbers of atoms per species, each at least one, summing to `atoms`."""
    counts = [1] * species
    for _ in range(atoms - species):
        counts[rng.randrange(species)] += 1
    return counts


def lattice(rng):
    a, b, c = (rng.uniform(2.5, 14.0) for _ in range(3))
    if rng.random() < 0.3:
        angles = [90.0, 90.0, rng.choice([90.0, 120.0, rng.uniform(60.0, 120.0)])]
        return "abc", (a, b, c), angles
    tilt = rng.uniform(-0.4, 0.4)
    return "cart", [(a, 0.0, 0.0), (tilt, b, 0.0), (0.0, rng.uniform(-0.3, 0.3), c)], None


# Cell height (distance between opposite faces) per grid step: atoms placed
# by `spread` are then at least 0.6 * 1.2 = 0.72 Å apart, clear of the run's
# refusal of atoms closer than 0.5 Å.
HEIGHT_PER_STEP = 1.2


def abc_vectors(lengths, angles):
    """The vectors of a cell of lengths and angles: a along x, b in the xy plane."""
    a, b, c = lengths
    alpha, beta, gamma = (math.radians(x) for x in angles)
    cx = c * math.cos(beta)
    cy = c * (math.cos(alpha) - math.cos(beta) * math.cos(gamma)) / math.sin(gamma)
    return [(a, 0.0, 0.0), (b * math.cos(gamma), b * math.sin(gamma), 0.0),
            (cx, cy, math.sqrt(c * c - cx * cx - cy * cy))]


def heights(vectors):
    """The distances between opposite faces of the cell."""
    def cross(u, v):
        return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])

    def norm(u):
        return math.sqrt(sum(x * x for x in u))

    volume = abs(sum(x * y for x, y in zip(vectors[0], cross(vectors[1], vectors[2]))))
    return [volume / norm(cross(vectors[(i + 1) % 3], vectors[(i + 2) % 3])) for i in range(3)]


def spread(rng, atoms, vectors):
    """Fractional positions of `atoms` atoms at least 0.72 Å apart, and the
    factor the lattice must grow by for that: each atom in a cell of its own
    of a k x k x k grid, moved by up to a fifth of a grid step from its
    middle, so that two atoms are at least 0.6 grid steps apart along one
    axis, also across the cell's faces."""
    k = max(1, math.ceil(atoms ** (1.0 / 3.0) - 1e-9))
    factor = max(1.0, HEIGHT_PER_STEP * k / min(heights(vectors)))
    positions = []
    for cell in rng.sample(range(k ** 3), atoms):
        steps = (cell // (k * k), (cell // k) % k, cell % k)
        positions.append(tuple((n + 0.5 + rng.uniform(-0.2, 0.2)) / k for n in steps))
    return factor, positions


def block(keyword, lines, upper):
    name = keyword if upper else keyword.lower()
    begin, end = ("%BLOCK", "%ENDBLOCK") if upper else ("%block", "%endblock")
    return f"{begin} {name}\n" + "".join(line + "\n" for line in lines) + f"{end} {name}\n"


def structure_text(rng, index, files, species, counts, supercell):
    upper = rng.random() < 0.75
    digits = rng.choice([6, 9, 12])
    formula = "".join(f"{s}{n if n > 1 else ''}" for s, n in zip(species, counts))
    out = [f"{rng.choice(['!', '#'])} structure {index}: {formula}\n"]

    kind, first, second = lattice(rng)
    if supercell:
        kind, first, second = "cart", [(supercell * 4.0, 0.0, 0.0), (0.0, supercell * 4.0, 0.0),
                                       (0.0, 0.0, supercell * 4.0)], None
    vectors = first if kind == "cart" else abc_vectors(first, second)
    factor, positions = spread(rng, sum(counts), vectors)
    vectors = [tuple(x * factor for x in v) for v in vectors]
    if kind == "cart":
        first = vectors
    else:
        first = tuple(x * factor for x in first)
    rows = []
    if rng.random() < 0.2:
        rows.append("ang")
    if kind == "cart":
        rows += ["  ".join(f"{v:12.6f}" for v in row) for row in first]
        out.append(block("LATTICE_CART", rows, upper))
    else:
        rows += ["  ".join(f"{v:10.4f}" for v in first), "  ".join(f"{v:10.4f}" for v in second)]
        out.append(block("LATTICE_ABC", rows, upper))
    out.append("\n")

    absolute = not supercell and rng.random() < 0.15
    spins = rng.random() < 0.2
    lines = []
    places = iter(positions)
    for symbol, count in zip(species, counts):
        for _ in range(count):
            x, y, z = next(places)
            if absolute:
                x, y, z = (x * vectors[0][i] + y * vectors[1][i] + z * vectors[2][i] for i in range(3))
            line = f"{symbol:<3}{x:{digits + 4}.{digits}f}{y:{digits + 4}.{digits}f}{z:{digits + 4}.{digits}f}"
            if spins and symbol in MAGNETIC:
                line += f"   SPIN= {rng.choice(['2.0', '-2.0', '3.0'])}"
            lines.append(line)
    out.append(block("POSITIONS_ABS" if absolute else "POSITIONS_FRAC", lines, upper))
    out.append("\n")

    roll = rng.random()
    if roll < 0.35:
        out.append(f"KPOINT_MP_GRID : {rng.randint(1, 8)} {rng.randint(1, 8)} {rng.randint(1, 8)}\n")
    elif roll < 0.55:
        out.append(f"kpoint_mp_spacing : {rng.choice(['0.05', '0.07', '0.1'])} 1/ang\n")
    if rng.random() < 0.3:
        out.append("SYMMETRY_GENERATE\n")
    if rng.random() < 0.1:
        out.append("FIX_ALL_CELL : true   ! keep the cell\n")
    if rng.random() < 0.1:
        out.append("\n" + block("SPECIES_MASS", [f"{s:<3} {rng.uniform(1.0, 240.0):10.4f}" for s in species], upper))
    if rng.random() < 0.05:
        out.append("\n" + block("SPECIES_POT", [f"{s:<3} {files[s]}" for s in species], upper))
    return formula, "".join(out)


def cell_parameters(vectors):
    """Lengths and angles (degrees) of three lattice vectors."""
    lengths = [math.sqrt(sum(x * x for x in v)) for v in vectors]

    def angle(i, j):
        dot = sum(x * y for x, y in zip(vectors[i], vectors[j]))
        return math.degrees(math.acos(dot / (lengths[i] * lengths[j])))

    return lengths, [angle(1, 2), angle(0, 2), angle(0, 1)]


def res_text(rng, index, species, counts, supercell):
    """The structure as AIRSS writes it: every position fractional."""
    formula = "".join(f"{s}{n if n > 1 else ''}" for s, n in zip(species, counts))
    kind, first, second = lattice(rng)
    if supercell:
        lengths, angles = [supercell * 4.0] * 3, [90.0, 90.0, 90.0]
    elif kind == "cart":
        lengths, angles = cell_parameters(first)
    else:
        lengths, angles = first, second
    atoms = sum(counts)
    factor, positions = spread(rng, atoms, abc_vectors(lengths, angles))
    lengths = [x * factor for x in lengths]
    out = [f"TITL {index:06d}-{formula[:20]} {rng.uniform(-0.1, 0.1):.4f} {rng.uniform(20, 40) * atoms:.6f} "
           f"{rng.uniform(-2000, -100) * atoms:.8E} 0 0 {atoms} (P1) n - 1\n"]
    for line in range(rng.randint(0, 20)):
        out.append("REM\n" if line % 5 == 0 else f"REM Run information line {line} of the kind CASTEP writes\n")
    out.append("CELL 1.54180 " + " ".join(f"{v:10.5f}" for v in list(lengths) + list(angles)) + "\n")
    out.append("LATT -1\n")
    out.append("SFAC " + " ".join(species) + "\n")
    digits = rng.choice([6, 13])
    spins = rng.random() < 0.5
    places = iter(positions)
    for number, (symbol, count) in enumerate(zip(species, counts), start=1):
        for _ in range(count):
            # Some coordinates outside [0, 1), as AIRSS writes them.
            x, y, z = (u - 1.0 if rng.random() < 0.3 else u for u in next(places))
            line = f"{symbol:<4} {number} {x:{digits + 4}.{digits}f} {y:{digits + 4}.{digits}f} {z:{digits + 4}.{digits}f} 1.0"
            if spins:
                line += f" {rng.uniform(-4, 4) if symbol in MAGNETIC else rng.uniform(-0.1, 0.1):6.2f}"
            out.append(line + "\n")
    out.append("END\n")
    return formula, "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("count", type=int)
    parser.add_argument("--seed", type=int, default=2024)
    parser.add_argument("--atoms", type=int, default=0, help="atoms of every structure (default: a mixture)")
    parser.add_argument("--format", choices=["cell", "res"], default="cell", help="file format (default: cell)")
    args = parser.parse_args()

    files = table_files()
    numbers = {symbol: z for z, symbol in enumerate(files, start=1)}
    rng = random.Random(args.seed)
    os.makedirs(args.out_dir, exist_ok=True)
    used = set()
    width = max(5, len(str(args.count)))
    for index in range(args.count):
        supercell = 0
        if args.atoms > 0:
            species = choose_elements(rng, min(args.atoms, rng.randint(1, 4)))
            counts = split_atoms(rng, args.atoms, len(species))
        elif index % 500 == 250:
            base = rng.randint(2, 8)
            supercell = rng.randint(math.ceil((512 / base) ** (1 / 3)), int((2048 / base) ** (1 / 3)))
            species = choose_elements(rng, min(base, rng.randint(1, 3)))
            counts = [n * supercell ** 3 for n in split_atoms(rng, base, len(species))]
        else:
            atoms = rng.randint(2, 64)
            species = choose_elements(rng, min(atoms, rng.randint(1, 4)))
            counts = split_atoms(rng, atoms, len(species))
        used.update(species)
        if args.format == "res":
            formula, text = res_text(rng, index, species, counts, supercell)
        else:
            formula, text = structure_text(rng, index, files, species, counts, supercell)
        name = f"{index:0{width}d}_{formula[:40]}.{args.format}"
        with open(os.path.join(args.out_dir, name), "w", encoding="utf-8") as cell:
            cell.write(text)
    for symbol in sorted(used):
        with open(os.path.join(args.out_dir, files[symbol]), "w", encoding="utf-8") as pot:
            pot.write(stand_in(symbol, numbers[symbol]))


if __name__ == "__main__":
    main()
