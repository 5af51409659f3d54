#!/usr/bin/env python3
"""Seeds a structure that brings its own species rows (a pseudopotential file
in a sub-folder, an on-the-fly core-hole definition, a mass in kg for a
deuterium label) beside a castep-prep.toml (a k-point spacing and an iron
spin), and reads the written cells back with ASE's CASTEP reader: the cell,
positions, initial magnetic moments, element masses, the pseudopotential of
every species and the k-point spacing must be what the input and the settings
say. Every link of the seed folder must lead to its file. ASE 3.22 keeps no
species labels, so species are checked through the SPECIES_POT and
SPECIES_MASS rows it returns as text (it takes no masses from the file
itself).

Usage: ase_own_rows_check.py BINARY"""

import pathlib
import subprocess
import sys
import tempfile

from ase_support import close, read  # fails when ASE is absent

STRUCTURE = """%BLOCK LATTICE_ABC
5 5 5
90 90 90
%ENDBLOCK LATTICE_ABC
%BLOCK POSITIONS_FRAC
Fe 0 0 0
Fe:2 0.5 0.5 0.5 SPIN=-2
O 0.5 0 0
H:D 0 0.5 0
Si:c 0 0 0.5
Si 0.5 0.5 0
%ENDBLOCK POSITIONS_FRAC
%BLOCK SPECIES_MASS
kg
O 2.6567625e-26
H:D 3.3445e-27
%ENDBLOCK SPECIES_MASS
%BLOCK SPECIES_POT
Si:c 2|1.8|5|6|7|30:31:32{1s1}
O pots/O_soft.usp
%ENDBLOCK SPECIES_POT
"""
SETTINGS = "[kpoints]\nspacing = 0.05\n[elements.Fe]\nspin = 3\n"
AMU_KG = 1.66053906660e-27

EXPECTED_POTENTIALS = {
    "Fe": "Fe_00PBE.uspcc", "Fe:2": "Fe_00PBE.uspcc", "O": "O_soft.usp", "H:D": "H_00PBE.usp",
    "Si": "Si_00PBE.usp", "Si:c": "2|1.8|5|6|7|30:31:32{1s1}",
}
EXPECTED_MOMENTS = [3.0, -2.0, 0.0, 0.0, 0.0, 0.0]
# In amu: the structure's own (given in kg) and the element table's.
EXPECTED_MASSES = {
    "O": 2.6567625e-26 / AMU_KG, "H:D": 3.3445e-27 / AMU_KG, "Si": 28.0849990845, "Si:c": 28.0849990845,
    "Fe": 55.8470001221, "Fe:2": 55.8470001221,
}


def main():
    binary = pathlib.Path(sys.argv[1])
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp) / "study"
        (work / "pots").mkdir(parents=True)
        (work / "x.cell").write_text(STRUCTURE)
        (work / "castep-prep.toml").write_text(SETTINGS)
        for name in ("Fe_00PBE.uspcc", "H_00PBE.usp", "Si_00PBE.usp"):
            (work / name).write_text(" 300 FINE\n")
        (work / "pots" / "O_soft.usp").write_text(" 500 FINE\n")
        run = subprocess.run([str(binary)], cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            print("castep-prep failed:", run.stderr)
            return 1
        expected = read(work / "x.cell")
        for name in ("x.cell", "x_DOS.cell"):
            written = work / "x" / name
            got = read(written)
            if got.get_chemical_symbols() != expected.get_chemical_symbols():
                problems.append(f"{name}: species differ")
            if not close(got.cell[:], expected.cell[:], 1e-12):
                problems.append(f"{name}: cell differs")
            if not close(got.get_positions(), expected.get_positions(), 1e-12):
                problems.append(f"{name}: positions differ")
            if not close(got.get_initial_magnetic_moments(), EXPECTED_MOMENTS, 1e-12):
                problems.append(f"{name}: moments {got.get_initial_magnetic_moments()}")
            masses = {species: float(mass) for species, mass in (
                line.split() for line in got.calc.cell.species_mass.value.strip().splitlines())}
            for species, mass in EXPECTED_MASSES.items():
                if species not in masses or not close([masses[species]], [mass], 1e-9):
                    problems.append(f"{name}: mass of {species} {masses.get(species)}, expected {mass}")
            rows = dict(line.split() for line in got.calc.cell.species_pot.value.strip().splitlines())
            if rows != EXPECTED_POTENTIALS:
                problems.append(f"{name}: SPECIES_POT {rows}")
            if float(got.calc.cell.kpoint_mp_spacing.value.split()[0]) != 0.05:
                problems.append(f"{name}: k-point spacing {got.calc.cell.kpoint_mp_spacing.value}")
        for link in (work / "x").iterdir():
            if link.is_symlink() and not link.exists():
                problems.append(f"link {link.name} leads nowhere")
    for problem in problems:
        print(problem)
    print(f"written cells of a structure with its own species rows and settings: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
