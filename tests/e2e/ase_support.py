"""What the ASE peer checks share: ASE itself (its absence fails the check:
.ci/deps installs it), reading a file with ASE's warnings silenced, and comparing
arrays of numbers within a tolerance."""

import sys
import warnings

try:
    import numpy as np
    import ase.io
except ImportError:
    print("ASE is not installed (Debian package python3-ase; bash .ci/deps installs it)")
    sys.exit(1)


def read(path, format="castep-cell"):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return ase.io.read(str(path), format=format)


def close(a, b, tolerance):
    """Same shape and equal within `tolerance`, relative to the larger of 1 and
    the largest magnitude in `a`."""
    a = np.asarray(a, dtype=float)
    b = np.asarray(b, dtype=float)
    scale = max(1.0, float(np.max(np.abs(a))) if a.size else 1.0)
    return a.shape == b.shape and np.allclose(a, b, rtol=tolerance, atol=tolerance * scale)
