"""Helixkit for Python: the minimum free energy and structure of one or two DNA or RNA
strands, the energies of given structures, suboptimal structures, melting temperatures,
the cross-talk matrix of a word set, the best combinations of word groups, and the
Boltzmann ensemble (its free energy, pair probabilities, samples and dimer
concentrations).

Every function takes ``material="dna"`` or ``"rna"`` and ``temperature`` in degrees
Celsius (0 to 100, default 37) as keyword arguments. Energies are in kcal/mol. A structure
is a dot-bracket string, one character per base of strand 1 followed by strand 2, with
``&`` at the break between the strands.

Invalid input (a letter other than A, C, G, T, U, a structure that does not fit the
strands, a bad material or temperature) raises ValueError with the library's message; the
interpreter keeps running. The shipped parameter set (bin/Helixkit/params of the build
tree, share/helixkit of the install prefix) is read on first use and again only when the
material or the temperature changes.
"""

import math
import os
import re
import shutil
import subprocess
import tempfile
import warnings
from dataclasses import dataclass
from typing import List, Optional, Sequence, Tuple

from . import _core, _locations

__all__ = [
    "Fold",
    "Combination",
    "Ensemble",
    "Concentrations",
    "CROSSTALK_MODES",
    "mfe",
    "subopt",
    "SuboptimalLimitWarning",
    "energy",
    "enthalpy",
    "melting_temperature",
    "melting_temperature_of_structure",
    "reverse_complement",
    "crosstalk",
    "wordmosaic",
    "ensemble",
]

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))
# The programs' directory, bin/ of the build tree or of the install prefix, where
# wordmosaic is run from; and the parameter set, bin/Helixkit/params of the build tree or
# share/helixkit of the prefix.
_BIN_DIR = os.path.normpath(os.path.join(_PACKAGE_DIR, _locations.BIN_DIR))
_PARAMS_DIR = os.path.normpath(os.path.join(_PACKAGE_DIR, _locations.PARAMS_DIR))
_core.set_parameter_directory(_PARAMS_DIR)


@dataclass(frozen=True)
class Fold:
    """A minimum-free-energy fold: energy and enthalpy in kcal/mol, the dot-bracket
    structure with ``&`` at the break of two strands. The enthalpy is None for one strand
    and for two strands of more than 2999 bases together, which the evaluation does not
    take."""

    energy: float
    structure: str
    enthalpy: Optional[float]


@dataclass(frozen=True)
class Combination:
    """One combination of wordmosaic: the word index within each group (0-based, in
    group order), the single-strand structure of the joined words and its energy."""

    words: Tuple[int, ...]
    structure: str
    energy: float


def mfe(s1: str, s2: Optional[str] = None, *, material: str = "dna",
        temperature: float = 37.0) -> Fold:
    """The minimum free energy and structure of s1 alone or of s1 with s2."""
    e, structure, h = _core.mfe(s1, s2, material, temperature)
    return Fold(e, structure, h)


class SuboptimalLimitWarning(RuntimeWarning):
    """subopt(delta=...) stopped at the search's limit: more structures may lie within delta."""


def subopt(s1: str, s2: str, n: Optional[int] = None, delta: Optional[float] = None, *,
           material: str = "dna", temperature: float = 37.0,
           limit: int = 100) -> List[Tuple[float, str]]:
    """Structures of s1 with s2 in order of energy, as (energy, structure).

    Exactly one of n and delta: n (1 to 100) gives the n of lowest energy, delta (0 to
    1000 kcal/mol) those within delta of the minimum. Each is re-evaluated with the full
    energy model; the minimum-free-energy structure comes first. With delta the search
    keeps up to limit structures at a time (about 3 kB each); when that cut the list, a
    SuboptimalLimitWarning says so (raise limit for the rest)."""
    if delta is not None and n is None:
        if not (isinstance(limit, int) and not isinstance(limit, bool) and limit >= 1):
            raise ValueError(f"subopt: limit must be a whole number of at least 1, not {limit!r}")
        found, cut = _core.subopt_range(s1, s2, delta, limit, material, temperature)
        if cut:
            warnings.warn(f"subopt: the list within delta {delta} stops at {len(found)} "
                          f"structures: the search keeps at most limit={limit} at a time, and "
                          "more may lie within delta", SuboptimalLimitWarning, stacklevel=2)
        return found
    return _core.subopt(s1, s2, n, delta, material, temperature)


def energy(s1: str, s2: str, structure: str, *, material: str = "dna",
           temperature: float = 37.0) -> float:
    """The free energy of the given structure of s1 with s2."""
    return _core.energy(s1, s2, structure, material, temperature)


def enthalpy(s1: str, s2: str, structure: str, *, material: str = "dna",
             temperature: float = 37.0) -> float:
    """The enthalpy of the given structure of s1 with s2."""
    return _core.enthalpy(s1, s2, structure, material, temperature)


def _concentrations(conc1, conc2, salt):
    conc2 = conc1 if conc2 is None else conc2
    for name, value in (("conc1", conc1), ("conc2", conc2), ("salt", salt)):
        if not (isinstance(value, (int, float)) and math.isfinite(value) and value > 0):
            raise ValueError(f"{name} must be a positive concentration in mol/L, not {value!r}")
    return float(conc1), float(conc2), float(salt)


def melting_temperature(seq: str, conc1: float = 1e-7, conc2: Optional[float] = None,
                        salt: float = 1.0, *, material: str = "dna",
                        temperature: float = 37.0) -> float:
    """The melting temperature (degrees C) of seq with its exact complement under the
    unified nearest-neighbour DNA model of 2004, as tmscan computes it: strand
    concentrations conc1 and conc2 (default conc1) and sodium salt, all in mol/L. A
    self-complementary seq gets the symmetry term and its own concentration term.

    The model has DNA parameters only: material must be "dna"; the temperature is checked
    but does not enter the result."""
    _core.check_parameters(material, temperature)
    if material.lower() != "dna":
        raise ValueError("melting_temperature: the 2004 duplex model has DNA parameters only; "
                         "melting_temperature_of_structure takes RNA")
    _core.check_sequence(seq)
    if len(seq) < 2:
        raise ValueError("melting_temperature: a duplex needs at least two bases")
    return _core.melting_temperature(seq, *_concentrations(conc1, conc2, salt))


def melting_temperature_of_structure(s1: str, s2: str, structure: str, conc1: float = 1e-7,
                                     conc2: Optional[float] = None, salt: float = 1.0, *,
                                     material: str = "dna",
                                     temperature: float = 37.0) -> float:
    """The melting temperature (degrees C) of the given structure of s1 with s2: its free
    energy at temperature and its enthalpy from the parameter set in the two-state model,
    at strand concentrations conc1 and conc2 (default conc1) and sodium salt (mol/L). The
    duplex counts as self-complementary when s1 and s2 are the same self-complementary
    strand."""
    c1, c2, na = _concentrations(conc1, conc2, salt)
    return _core.melting_temperature_of_structure(s1, s2, structure, c1, c2, na, material,
                                                  temperature)


def reverse_complement(seq: str, *, material: str = "dna") -> str:
    """The Watson-Crick reverse complement of seq in upper case, with T for DNA and U for
    RNA: the strand seq binds, so that f"{seq}&{reverse_complement(seq)}" is its duplex."""
    return _core.reverse_complement(seq, material)


CROSSTALK_MODES = {"word-complement": 0, "word-word": 1, "complement-complement": 2}


def crosstalk(words: Sequence[str], mode: str = "word-complement", threads: int = 0, *,
              material: str = "dna", temperature: float = 37.0):
    """The cross-talk matrix of a word set: a numpy array M (N x N) of minimum free
    energies, M[i][j] = dG(w_i, wcc(w_j)) for "word-complement" (the diagonal: each word
    with its own complement), dG(w_i, w_j) for "word-word", dG(wcc(w_i), wcc(w_j)) for
    "complement-complement". threads: 0 every core the process may use; the matrix is the
    same for any number."""
    if isinstance(words, str):
        raise TypeError("crosstalk: words must be a sequence of strings, not one string")
    if mode not in CROSSTALK_MODES:
        raise ValueError(f"crosstalk: mode must be one of {', '.join(CROSSTALK_MODES)}, "
                         f"not {mode!r}")
    if isinstance(threads, bool) or not isinstance(threads, int) or threads < 0:
        raise ValueError(f"crosstalk: threads must be a whole number of at least 0, not {threads!r}")
    return _core.crosstalk(list(words), CROSSTALK_MODES[mode], threads, material, temperature)


def _wordmosaic_program() -> str:
    beside = os.path.join(_BIN_DIR, "wordmosaic")
    if os.access(beside, os.X_OK):
        return beside
    found = shutil.which("wordmosaic")
    if found is None:
        raise FileNotFoundError(f"wordmosaic: the program is neither at {beside} nor on PATH")
    return found


_COMBINATION = re.compile(r"^Comb \d+: \(([\d ]*)\) (\S+) (\S+)$")


def wordmosaic(groups: Sequence[Sequence[str]], k: int = 1, *, material: str = "dna",
               temperature: float = 37.0) -> List[Combination]:
    """The k combinations of lowest single-strand minimum free energy that take one word
    of each group, joined in group order, best first (fewer when every combination has
    been listed or once one of energy 0 comes). The temperature is in whole degrees.

    Runs the program wordmosaic (installed beside the package, or on PATH) on a temporary
    words file: its tables and search state are those of a whole process."""
    _core.check_parameters(material, temperature)
    if isinstance(groups, str):
        raise TypeError("wordmosaic: groups must be a sequence of word sequences")
    lines = []
    for g, group in enumerate(groups):
        if isinstance(group, str):
            raise TypeError(f"wordmosaic: group {g} must be a sequence of words, not one string")
        group = list(group)
        if not group:
            raise ValueError(f"wordmosaic: group {g} has no words")
        lines.append("*")
        for w, word in enumerate(group):
            try:
                _core.check_sequence(word)
            except ValueError as problem:
                raise ValueError(f"wordmosaic: group {g}, word {w} ({word!r}): {problem}") from None
            # The program reads every word of a group at the length of its first.
            if len(word) != len(group[0]):
                raise ValueError(f"wordmosaic: group {g}, word {w} ({word!r}) has {len(word)} "
                                 f"letters; the group's first word has {len(group[0])}")
            lines.append(word)
    t = float(temperature)
    degrees = str(int(t)) if t.is_integer() else repr(t)  # the program refuses fractions
    with tempfile.TemporaryDirectory(prefix="helixkit-") as work:
        with open(os.path.join(work, "words.txt"), "w", encoding="ascii") as f:
            f.write("\n".join(lines) + "\n")
        # In a directory of its own, so that no params/ of the caller's directory is read.
        run = subprocess.run(
            [_wordmosaic_program(), "-f", "words.txt", "-c", str(k), "-w", material.upper(),
             "-t", degrees],
            cwd=work, capture_output=True, text=True, errors="backslashreplace", check=False)
    if run.returncode != 0:
        # The message, without the usage text that follows a usage error.
        message = run.stderr.split("\nUsage:")[0].strip() or run.stdout.strip()
        # The file is this function's own: the message names the caller's groups instead.
        message = re.sub(r"^words\.txt(, line \d+)?: ", "wordmosaic: the groups given: ", message)
        raise ValueError(message or f"wordmosaic: exit status {run.returncode}")
    result = []
    for line in run.stdout.splitlines():
        found = _COMBINATION.match(line)
        if found:
            words = tuple(int(x) for x in found.group(1).split())
            result.append(Combination(words, found.group(2), float(found.group(3))))
    return result


@dataclass(frozen=True)
class Concentrations:
    """Equilibrium concentrations in mol/L of the free strands A (s1) and B (s2) and of the
    dimers AB, AA and BB. For one strand, B, AB and BB are None."""

    A: float
    B: Optional[float]
    AB: Optional[float]
    AA: float
    BB: Optional[float]


@dataclass(frozen=True)
class Ensemble:
    """The Boltzmann ensemble of one strand or two, as ``helixfold pf`` reports it.

    energy: -RT ln Z in kcal/mol over the structures of the suboptimal model. mfe_energy,
    mfe_structure: the least structure of that model (which may differ from mfe's), and
    mfe_probability its probability; all three None for two strands of more than 2998
    bases together (one of more than 2999). pairs: (i, j, p) for every pair of
    probability at least 0.001, i < j positions from 0 over s1 then s2, by i then j (None
    unless asked for). samples: structures drawn from the distribution (None unless asked
    for). concentrations: at the totals of conc (None unless asked for)."""

    energy: float
    mfe_energy: Optional[float]
    mfe_structure: Optional[str]
    mfe_probability: Optional[float]
    pairs: Optional[List[Tuple[int, int, float]]]
    samples: Optional[List[str]]
    concentrations: Optional[Concentrations]


def _whole(value) -> bool:
    return isinstance(value, int) and not isinstance(value, bool)


def ensemble(s1: str, s2: Optional[str] = None, *, material: str = "dna",
             temperature: float = 37.0, probabilities: bool = False, sample: int = 0,
             seed: int = 1, conc: Optional[Sequence[float]] = None) -> Ensemble:
    """The ensemble of s1 alone or of s1 with s2 (see Ensemble).

    probabilities: list the pairs of probability at least 0.001. sample: that many
    structures (0 to 1000000) drawn with the generator seeded with seed (0 to 2**64 - 1);
    the same seed draws the same. conc: (A, B), the total concentrations in mol/L of s1
    and s2, neither negative, for the equilibrium concentrations of the monomers and
    dimers; with one strand, its monomer and homodimer at A."""
    if not _whole(sample) or not 0 <= sample <= 1000000:
        raise ValueError(f"ensemble: sample must be a whole number from 0 to 1000000, "
                         f"not {sample!r}")
    if not _whole(seed) or not 0 <= seed < 2**64:
        raise ValueError(f"ensemble: seed must be a whole number from 0 to 2**64 - 1, not {seed!r}")
    totals = None
    if conc is not None:
        totals = list(conc) if not isinstance(conc, str) else None
        if totals is None or len(totals) != 2 or not all(
                isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)
                and v >= 0 for v in totals):
            raise ValueError(f"ensemble: conc must be two concentrations (A, B) in mol/L, "
                             f"neither negative, not {conc!r}")
        totals = [float(v) for v in totals]
    g, e, structure, p, pairs, samples, c = _core.ensemble(
        s1, s2, material, temperature, bool(probabilities), sample, seed, totals)
    return Ensemble(g, e, structure, p, pairs, samples, None if c is None else Concentrations(*c))
