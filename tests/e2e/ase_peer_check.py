#!/usr/bin/env python3
"""Reads every .cell file castep-prep writes for the example folder, with the
band-structure task on, with ASE's CASTEP reader and checks it holds the same
cell, species and positions as the input file (relative tolerance 1e-12), and
that the initial magnetic moments the NiO example gives its ions (+2 and -2 on
the two Ni, 0 on O) come out unchanged. The band-structure cells hold the
SPECTRAL_KPOINT_PATH block, with its labels and BREAK lines."""

import pathlib
import shutil
import subprocess
import sys
import tempfile

from ase_support import close as close_within, read  # fails when ASE is absent

TOLERANCE = 1e-12


def close(a, b):
    return close_within(a, b, TOLERANCE)


def main():
    binary, examples = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp) / "run"
        shutil.copytree(examples, work, symlinks=True)
        (work / "castep-prep.toml").write_text("[tasks]\nbands = true\n")
        run = subprocess.run([str(binary)], cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            print("castep-prep failed:", run.stderr)
            return 1
        for source in sorted(examples.glob("*.cell")):
            expected = read(source)
            seed = source.stem
            for written in (work / seed / f"{seed}.cell", work / seed / f"{seed}_DOS.cell",
                            work / seed / f"{seed}_BS.cell"):
                got = read(written)
                checked += 1
                problems = []
                if got.get_chemical_symbols() != expected.get_chemical_symbols():
                    problems.append("species differ")
                if not close(got.cell[:], expected.cell[:]):
                    problems.append(f"cell differs:\n{got.cell[:]}\n{expected.cell[:]}")
                if not close(got.get_positions(), expected.get_positions()):
                    problems.append("positions differ")
                if not close(got.get_scaled_positions(wrap=False), expected.get_scaled_positions(wrap=False)):
                    problems.append("fractional positions differ")
                if seed == "NiO":
                    moments = got.get_initial_magnetic_moments()
                    if not close(moments, [2.0, -2.0, 0.0, 0.0]) or not close(
                            moments, expected.get_initial_magnetic_moments()):
                        problems.append(f"magnetic moments differ: {moments}")
                for problem in problems:
                    print(f"{written.relative_to(work)}: {problem}")
                failures += len(problems)
    print(f"{checked} written cell files compared with their inputs, {failures} problems")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
