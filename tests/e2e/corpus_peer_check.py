#!/usr/bin/env python3
"""Seeds every real .cell file of tests/data/cell on its own and checks with
ASE's CASTEP reader that the written S.cell holds the same cell, positions,
species and initial magnetic moments as the input file.

Magnetic moments: an ion whose input line gives a spin (SPIN or MAGMOM in any
case, an optional "=" or ":", a number) keeps it, and ASE must read that
number from the written cell; where ASE reads the input's spin otherwise (it
knows no fraction such as 5/2 and no lower-case "spin"), the ion is named. An
ion without a spin is written with its element's table spin.

A file listed in REFUSED must be refused, at the given place and quoting the
given text, and is not compared.

Each file runs in a folder of its own that holds the file, a stand-in
pseudopotential file ("  500 FINE") for the table file of each of its elements,
and one for each file its SPECIES_POT block names. The table file names come
from the element table source.

Usage: corpus_peer_check.py BINARY CELL_DIR ELEMENT_TABLE_SOURCE
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from ase_support import close as close_within, read  # fails when ASE is absent

TOLERANCE = 1e-9
LIBRARIES = {"NCP", "QC5", "HARD", "C7", "C8", "C9", "C17", "C18", "C19", "NCP9", "NCP17", "NCP18", "NCP19"}
STAND_IN = "  500 FINE\n"
LENGTH_UNITS = {"ang", "bohr", "a0", "nm", "cm", "m"}

# "Spin = 5/2 0 0": a spin and two more numbers, perhaps a direction, which the
# written cell could not carry: refused rather than guessed.
REFUSED = {}


def close(a, b):
    return close_within(a, b, TOLERANCE)


def element_table(source):
    """Element symbol -> (table pseudopotential file, table spin), from the
    element table."""
    pattern = re.compile(
        r'Element\{\s*"([^"]+)",\s*[^,]*,\s*ElementSymbol::(\w+),\s*\d+,\s*\d+,\s*(\d+)\}')
    return {symbol: (name, float(spin)) for name, symbol, spin in pattern.findall(source.read_text())}


def number(text):
    """A real as the tool reads it: fractions and Fortran exponents included,
    also the three-digit exponent without its letter (1.0-105)."""
    if "/" in text:
        n, m = text.split("/", 1)
        return float(n) / float(m)
    text = re.sub(r"(\.[0-9]*)([-+][0-9]{3})$", r"\1e\2", text)
    return float(text.replace("d", "e").replace("D", "e"))


SPIN = re.compile(r"[ \t](?:spin|magmom)[ \t]*[=:]?[ \t]*([-+]?[0-9.]+(?:/[0-9]+|[eEdD][-+]?[0-9]+|[-+][0-9]{3})?)",
                  re.IGNORECASE)


def block_lines(text, names):
    """The non-empty lines of every block whose name is in `names`, with
    comments cut off and white space trimmed."""
    inside = False
    for raw in text.splitlines():
        line = re.split(r"[!#]", raw, maxsplit=1)[0].strip()
        lower = line.lower()
        if lower.startswith("%block") and lower.split()[1:2] and lower.split()[1] in names:
            inside = True
            continue
        if inside and line.startswith("%"):
            inside = False
            continue
        if inside and line:
            yield line


def given_spins(text):
    """Per ion of the positions block: (the spin text its line gives, or None)."""
    spins = []
    first = True
    for line in block_lines(text, ("positions_frac", "positions_abs")):
        if first and line.lower() in LENGTH_UNITS:
            first = False
            continue
        first = False
        found = SPIN.search(line)
        spins.append(found.group(1) if found else None)
    return spins


def named_potential_files(text):
    """The SPECIES_POT entries of the text that name files."""
    files = []
    for line in block_lines(text, ("species_pot",)):
        words = line.split(None, 1)
        if len(words) < 2:
            continue
        entry = words[1]
        if "|" in entry or "(" in entry or entry.upper() in LIBRARIES:
            continue
        files.append(entry)
    return files


def element_of(species):
    return species.split(":", 1)[0]


def compare_moments(name, expected, got, spins, table):
    problems = []
    unread_by_ase = []
    moments_in = expected.get_initial_magnetic_moments()
    moments_out = got.get_initial_magnetic_moments()
    if len(spins) != len(moments_in) or len(moments_out) != len(moments_in):
        return [f"{len(spins)} position lines found for {len(moments_in)} ions"]
    for i, (symbol, spin) in enumerate(zip(expected.get_chemical_symbols(), spins)):
        if spin is None:
            wanted = table[symbol][1]
        else:
            wanted = number(spin)
            if not close([moments_in[i]], [wanted]):
                unread_by_ase.append(f"{i + 1} (SPIN={spin}, read as {moments_in[i]})")
        if not close([moments_out[i]], [wanted]):
            problems.append(f"ion {i + 1}: magnetic moment {moments_out[i]}, expected {wanted}")
    if unread_by_ase:
        print(f"{name}: ASE reads these spins of the input otherwise; checked against their values: "
              f"ions {', '.join(unread_by_ase)}")
    return problems


def compare(expected, got):
    problems = []
    if got.get_chemical_symbols() != expected.get_chemical_symbols():
        problems.append(f"species differ: {got.get_chemical_symbols()} != {expected.get_chemical_symbols()}")
    if not close(got.cell[:], expected.cell[:]):
        problems.append(f"cell differs:\n{got.cell[:]}\n{expected.cell[:]}")
    if not close(got.get_positions(), expected.get_positions()):
        problems.append("positions differ")
    return problems


def check_refused(binary, source, place, quote):
    """1 when the tool does not refuse the file at `place` quoting `quote`."""
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copyfile(source, pathlib.Path(tmp) / source.name)
        run = subprocess.run([str(binary)], cwd=tmp, capture_output=True, text=True)
    if run.returncode == 1 and run.stderr.startswith("Error: " + place) and quote in run.stderr:
        return 0
    print(f"{source.name}: expected a refusal at {place} quoting {quote}, got {run.returncode}: {run.stderr}")
    return 1


def main():
    binary, corpus, table_source = (pathlib.Path(a) for a in sys.argv[1:4])
    table = element_table(table_source)
    failures = 0
    checked = 0
    for source in sorted(corpus.glob("*.cell")):
        if source.name in REFUSED:
            failures += check_refused(binary, source, *REFUSED[source.name])
            continue
        expected = read(source)
        with tempfile.TemporaryDirectory() as tmp:
            work = pathlib.Path(tmp) / "run"
            work.mkdir()
            shutil.copyfile(source, work / source.name)
            text = source.read_text(errors="replace")
            needed = {table[element_of(s)][0] for s in expected.get_chemical_symbols()}
            needed.update(named_potential_files(text))
            for name in needed:
                path = work / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(STAND_IN)
            run = subprocess.run([str(binary)], cwd=work, capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{source.name}: castep-prep failed: {run.stderr}")
                failures += 1
                continue
            seed = source.stem
            for written in (work / seed / f"{seed}.cell", work / seed / f"{seed}_DOS.cell"):
                checked += 1
                got = read(written)
                problems = compare(expected, got) + compare_moments(source.name, expected, got, given_spins(text), table)
                for problem in problems:
                    print(f"{source.name} -> {written.name}: {problem}")
                    failures += 1
    print(f"{checked} written cell files compared with their corpus inputs, {failures} problems")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
