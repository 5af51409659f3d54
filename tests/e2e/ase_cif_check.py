#!/usr/bin/env python3
"""For every CIF file of a folder, runs castep-prep on it (alone in a temporary
folder with stand-in pseudopotential files) and checks that the written S.cell,
read with ASE's CASTEP reader, holds the same structure as ASE's own reading of
the CIF: the same cell, the same composition and the same atoms up to order and
lattice translations (1e-6 in fractional coordinates).

Where ASE (3.22, Debian 12's) does not read a test file as the crystal it
describes, ASE_READS_OTHERWISE names the file, says why, and gives the change
to the text after which ASE reads that crystal; the comparison is then with
ASE's reading of the changed text, and the reason is printed.

Usage: ase_cif_check.py BINARY CIF_DIR
       ase_cif_check.py --self-test CIF_DIR   (checks the comparison itself)

"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import warnings

from ase_support import read  # fails when ASE is absent

import ase.io
import numpy as np

FRACTION_TOLERANCE = 1e-6
LENGTH_TOLERANCE = 1e-6  # relative, for the cell lengths
ANGLE_TOLERANCE = 1e-6  # degrees

# The element table names the pseudopotential file of every element; a stand-in
# is made for each, so the run never depends on which elements a CIF holds.
TABLE_SOURCE = pathlib.Path(__file__).resolve().parents[2] / "periodic_table" / "element.cpp"
STAND_IN = "START COMMENT\n 200 COARSE\n 300 MEDIUM\n 400 FINE\n 500 EXTREME\n"


def without_rows(*labels):
    """A change that drops the lines whose first word is one of `labels`."""
    def change(text):
        kept = [line for line in text.splitlines(keepends=True) if not line.split() or line.split()[0] not in labels]
        return "".join(kept)
    return change


# File name: (why ASE reads it otherwise, the change after which ASE reads the
# crystal the file describes).
ASE_READS_OTHERWISE = {
    "Ni_HM_ref.cif": (
        "ASE does not read _space_group_name_H-M_ref and takes the file for P 1 (1 Ni instead of 4); "
        "compared with the same symbol as _space_group_name_H-M_alt",
        lambda text: text.replace("_space_group_name_H-M_ref", "_space_group_name_H-M_alt")),
    "magnetic.cif": (
        "ASE does not read magnetic operations and takes the file for P 1 (the 2 sites instead of 10 atoms); "
        "compared with the same sites in C 2 2 2, the group of the operations' spatial parts",
        lambda text: text + "_space_group_name_H-M_alt 'C 2 2 2'\n"),
    "density_peaks.cif": (
        "ASE takes the residual-density peaks max, min and Q1 for atoms and fails; compared without those rows",
        without_rows("max", "min", "Q1")),
    "deuterium.cif": (
        "ASE reads D as H but fails on T; compared with T written as H (the check compares elements only)",
        lambda text: text.replace("T1 T ", "T1 H ")),
}


def read_cif_as_ase_should(cif, work):
    """ASE's reading of `cif`, after the change ASE_READS_OTHERWISE gives for it."""
    if cif.name not in ASE_READS_OTHERWISE:
        return read(cif, "cif")
    reason, change = ASE_READS_OTHERWISE[cif.name]
    print(f"{cif.name}: {reason}")
    changed = work / ("ase_" + cif.name)
    changed.write_text(change(cif.read_text()))
    return read(changed, "cif")


def table_potential_files():
    names = re.findall(r'Element\{\s*"([^"]+)"', TABLE_SOURCE.read_text())
    if len(names) != 103:
        raise SystemExit(f"expected 103 pseudopotential names in {TABLE_SOURCE}, found {len(names)}")
    return names


def compare(got, expected):
    """The problems found between two structures, as texts; none when they agree."""
    problems = []
    got_par, expected_par = got.cell.cellpar(), expected.cell.cellpar()
    if not (np.allclose(got_par[:3], expected_par[:3], rtol=LENGTH_TOLERANCE, atol=0)
            and np.allclose(got_par[3:], expected_par[3:], rtol=0, atol=ANGLE_TOLERANCE)):
        problems.append(f"cell differs: {got_par} against {expected_par}")
    if sorted(got.get_chemical_symbols()) != sorted(expected.get_chemical_symbols()):
        problems.append(f"composition differs: {got.get_chemical_formula()} against "
                        f"{expected.get_chemical_formula()}")
        return problems
    # Each written atom must match a distinct atom of the same element, its
    # fractional difference an integer vector within the tolerance.
    got_frac = got.get_scaled_positions(wrap=False)
    expected_frac = expected.get_scaled_positions(wrap=False)
    expected_symbols = expected.get_chemical_symbols()
    unmatched = set(range(len(expected)))
    for i, (symbol, frac) in enumerate(zip(got.get_chemical_symbols(), got_frac)):
        match = None
        for j in sorted(unmatched):
            if expected_symbols[j] != symbol:
                continue
            diff = frac - expected_frac[j]
            if np.max(np.abs(diff - np.round(diff))) <= FRACTION_TOLERANCE:
                match = j
                break
        if match is None:
            problems.append(f"atom {i} ({symbol} at {frac}) has no counterpart")
        else:
            unmatched.discard(match)
    return problems


def check_with_binary(binary, cif_dir):
    cifs = sorted(cif_dir.glob("*.cif"))
    potentials = table_potential_files()
    failures = 0
    for cif in cifs:
        with tempfile.TemporaryDirectory() as tmp:
            work = pathlib.Path(tmp)
            shutil.copyfile(cif, work / cif.name)
            for name in potentials:
                (work / name).write_text(STAND_IN)
            run = subprocess.run([str(binary)], cwd=work, capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{cif.name}: castep-prep failed: {run.stderr.strip()}")
                failures += 1
                continue
            written = work / cif.stem / f"{cif.stem}.cell"
            problems = compare(read(written, "castep-cell"), read_cif_as_ase_should(cif, work))
            for problem in problems:
                print(f"{cif.name}: {problem}")
            failures += 1 if problems else 0
    print(f"{len(cifs)} CIF files compared with ASE's reading, {failures} with problems")
    return 1 if failures or not cifs else 0


def self_test(cif_dir):
    """The comparison accepts ASE's own .cell of each CIF (atoms reversed and
    shifted by lattice vectors) and rejects a moved atom, a changed element and
    a stretched cell."""
    failures = 0
    cifs = sorted(cif_dir.glob("*.cif"))
    for cif in cifs:
        with tempfile.TemporaryDirectory() as tmp:
            expected = read_cif_as_ase_should(cif, pathlib.Path(tmp))
            path = pathlib.Path(tmp) / "hand.cell"
            same = expected[::-1].copy()
            same.set_scaled_positions(same.get_scaled_positions() + np.array([1.0, -2.0, 0.0]))
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                ase.io.write(str(path), same, format="castep-cell", precision=15, positions_frac=True)
            written = read(path, "castep-cell")
        if compare(written, expected):
            print(f"{cif.name}: a faithful copy is rejected: {compare(written, expected)}")
            failures += 1
        moved = written.copy()
        frac = moved.get_scaled_positions(wrap=False)
        frac[0, 2] += 1e-5
        moved.set_scaled_positions(frac)
        renamed = written.copy()
        renamed[0].symbol = "Xe"
        stretched = written.copy()
        stretched.set_cell(written.cell[:] * 1.001, scale_atoms=True)
        for what, wrong in (("a moved atom", moved), ("a changed element", renamed), ("a stretched cell", stretched)):
            if not compare(wrong, expected):
                print(f"{cif.name}: {what} is not noticed")
                failures += 1
    print(f"self-test on {len(cifs)} CIF files, {failures} failures")
    return 1 if failures or not cifs else 0


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if sys.argv[1] == "--self-test":
        return self_test(pathlib.Path(sys.argv[2]))
    return check_with_binary(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]))


if __name__ == "__main__":
    sys.exit(main())
