#!/usr/bin/env python3
"""For every .res, .vasp and .poscar file of the given folders (not their
subfolders), runs castep-prep on it (alone in a temporary folder with stand-in
pseudopotential files) and checks that the written S.cell, read with ASE's
CASTEP reader, holds what ASE reads from the input:

- the same cell (lengths and angles for .res, written as LATTICE_ABC; the
  same vectors for POSCAR, written as LATTICE_CART, whose orientation
  absolute positions depend on);
- the same elements in the same order;
- the same positions in the same order, fractional and not wrapped (for
  POSCAR Cartesian input, the same Cartesian positions);
- as initial magnetic moments, the spin column of each .res atom line that
  has one, otherwise the element's table spin (read from the element table).

ASE 3.22 multiplies the lattice rows by a negative POSCAR scale as by any
other (an inverted cell of the wrong size), where VASP takes it for the cell
volume. For such a file the expected cell is the file's rows scaled to that
volume, and ASE's atoms keep their fractional coordinates in it (which ASE
reads right either way).

Each comparison is also shown to reject the written structure with one atom
moved by 1e-6, so a check that compares nothing cannot pass.

Usage: ase_res_poscar_check.py BINARY DIR...
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from ase_support import close, read  # fails when ASE is absent

import numpy as np

TOLERANCE = 1e-9
STAND_IN = "  400 FINE\n"
SOURCE = pathlib.Path(__file__).resolve().parents[2] / "periodic_table" / "element.cpp"
RECORDS = {"TITL", "REM", "CELL", "LATT", "SFAC", "SYMM", "END"}


def element_table():
    """Element symbol -> (table pseudopotential file, table spin)."""
    pattern = re.compile(
        r'"([^"]+)",\s*[^,]*,\s*ElementSymbol::(\w+),\s*\d+,\s*\d+,\s*(\d+)\}')
    table = {symbol: (name, float(spin)) for name, symbol, spin in pattern.findall(SOURCE.read_text())}
    if len(table) != 103:
        raise SystemExit(f"expected 103 elements in {SOURCE}, found {len(table)}")
    return table


def res_spins(path, table):
    """Per atom line of a .res file: its spin column, or the table spin."""
    spins = []
    for line in path.read_text().splitlines():
        words = line.split()
        if not words or words[0].upper() in RECORDS:
            continue
        spins.append(float(words[6]) if len(words) == 7 else table[words[0]][1])
    return spins


def poscar_cell(path):
    """The cell a POSCAR file gives: its rows times the scale, or, for a
    negative scale, scaled to that volume."""
    lines = path.read_text().splitlines()
    scale = float(lines[1].split()[0])
    rows = np.array([[float(x) for x in line.split()[:3]] for line in lines[2:5]])
    if scale < 0:
        scale = (-scale / abs(np.linalg.det(rows))) ** (1.0 / 3.0)
    return rows * scale


def poscar_cartesian(path):
    lines = path.read_text().splitlines()
    mode = lines[7].strip()
    if mode[:1] in "sS":
        mode = lines[8].strip()
    return mode[:1] in "cCkK"


def expected_structure(path):
    """ASE's reading of the input; for POSCAR, in the cell the file gives
    (the same as ASE's but for a negative scale)."""
    if path.suffix == ".res":
        return read(path, "res")
    atoms = read(path, "vasp")
    atoms.set_cell(poscar_cell(path), scale_atoms=True)
    return atoms


def compare(got, expected, res, cartesian, spins):
    problems = []
    if res:
        if not close(got.cell.cellpar(), expected.cell.cellpar(), TOLERANCE):
            problems.append(f"cell differs: {got.cell.cellpar()} against {expected.cell.cellpar()}")
    elif not close(got.cell[:], expected.cell[:], TOLERANCE):
        problems.append(f"cell vectors differ: {got.cell[:].tolist()} against {expected.cell[:].tolist()}")
    if got.get_chemical_symbols() != expected.get_chemical_symbols():
        problems.append(f"elements differ: {got.get_chemical_symbols()} against {expected.get_chemical_symbols()}")
        return problems
    if cartesian:
        if not close(got.get_positions(), expected.get_positions(), TOLERANCE):
            problems.append("Cartesian positions differ")
    elif not close(got.get_scaled_positions(wrap=False), expected.get_scaled_positions(wrap=False), TOLERANCE):
        problems.append("fractional positions differ")
    if not close(got.get_initial_magnetic_moments(), spins, TOLERANCE):
        problems.append(f"spins differ: {got.get_initial_magnetic_moments().tolist()} against {spins}")
    return problems


def check_file(binary, path, table):
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        shutil.copyfile(path, work / path.name)
        for name, _ in table.values():
            (work / name).write_text(STAND_IN)
        run = subprocess.run([str(binary)], cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            return [f"castep-prep failed: {run.stderr.strip()}"]
        got = read(work / path.stem / f"{path.stem}.cell", "castep-cell")
    res = path.suffix == ".res"
    cartesian = not res and poscar_cartesian(path)
    expected = expected_structure(path)
    spins = res_spins(path, table) if res else [table[s][1] for s in expected.get_chemical_symbols()]
    problems = compare(got, expected, res, cartesian, spins)
    if not problems:
        moved = got.copy()
        moved.positions[0, 0] += 1e-6 * max(1.0, float(np.max(np.abs(moved.positions))))
        if not compare(moved, expected, res, cartesian, spins):
            problems.append("the comparison does not notice an atom moved by 1e-6")
    return problems


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    binary = pathlib.Path(sys.argv[1]).resolve()
    table = element_table()
    files = sorted(path for folder in sys.argv[2:] for path in pathlib.Path(folder).iterdir()
                   if path.is_file() and path.suffix in (".res", ".vasp", ".poscar"))
    failures = 0
    for path in files:
        problems = check_file(binary, path, table)
        for problem in problems:
            print(f"{path.name}: {problem}")
        failures += 1 if problems else 0
    print(f"{len(files)} .res and POSCAR files compared with ASE's reading, {failures} with problems")
    return 1 if failures or not files else 0


if __name__ == "__main__":
    sys.exit(main())
