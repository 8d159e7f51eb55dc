"""Helixkit for Python: the minimum free energy and structure of one or two DNA or RNA
strands, the energies of given structures, suboptimal structures, melting temperatures,
the cross-talk matrix of a word set, the best combinations of word groups, and the
Boltzmann ensemble (its free energy, pair probabilities, samples and dimer
concentrations).

Every function takes ``material="dna"`` or ``"rna"`` and ``temperature`` in degrees
Celsius (0 to 100, default 37) as keyword arguments. Energies are in kcal/mol. A structure
is a dot-bracket string, one character per base of strand 1 followed by strand 2, with
``&`` at the break between the strands.

Every function also takes the ionic conditions as keyword arguments, in mol/L:
``na`` (Na+, default 1), ``mg`` (Mg2+, default 0), ``dntp`` (dNTP, which binds Mg2+,
default 0; only with ``mg``) and ``salt_model``: ``"owczarzy"`` (the default: the
Owczarzy 2004 sodium and 2008 magnesium corrections of melting temperatures, and the
per-phosphate salt term of DNA folding energies) or ``"wetmur"`` (the earlier
sequence-blind sodium term on melting temperatures only, no magnesium). docs/salt.md has
the formulas. A bad value (negative, not finite, above 5 M, ``mg`` with ``"wetmur"``,
``dntp`` without ``mg``) raises ValueError naming the keyword.

Invalid input (a letter other than A, C, G, T, U, a structure that does not fit the
strands, a bad material or temperature) raises ValueError with the library's message; the
interpreter keeps running. The shipped parameter set (bin/Helixkit/params of the build
tree, share/helixkit of the install prefix) is read on first use and again only when the
material, the temperature or the ionic conditions change.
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
    "CROSSTALK_MEASURES",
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
    "Melt",
    "melt",
    "Design",
    "DesignWord",
    "design",
    "Complex",
    "complex",
    "Tube",
    "TubeComplex",
    "TubeWord",
    "tube",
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
        temperature: float = 37.0, na: float = 1.0, mg: float = 0.0,
        dntp: float = 0.0, salt_model: str = "owczarzy") -> Fold:
    """The minimum free energy and structure of s1 alone or of s1 with s2."""
    e, structure, h = _core.mfe(s1, s2, material, temperature,
                                _ions(na, mg, dntp, salt_model))
    return Fold(e, structure, h)


class SuboptimalLimitWarning(RuntimeWarning):
    """subopt(delta=...) stopped at the search's limit: more structures may lie within delta."""


def subopt(s1: str, s2: str, n: Optional[int] = None, delta: Optional[float] = None, *,
           material: str = "dna", temperature: float = 37.0,
           na: float = 1.0, mg: float = 0.0, dntp: float = 0.0,
           salt_model: str = "owczarzy", limit: int = 100) -> List[Tuple[float, str]]:
    """Structures of s1 with s2 in order of energy, as (energy, structure).

    Exactly one of n and delta: n (1 to 100) gives the n of lowest energy, delta (0 to
    1000 kcal/mol) those within delta of the minimum. Each is re-evaluated with the full
    energy model; the minimum-free-energy structure comes first. With delta the search
    keeps up to limit structures at a time (about 3 kB each); when that cut the list, a
    SuboptimalLimitWarning says so (raise limit for the rest)."""
    if delta is not None and n is None:
        if not (isinstance(limit, int) and not isinstance(limit, bool) and limit >= 1):
            raise ValueError(f"subopt: limit must be a whole number of at least 1, not {limit!r}")
        found, cut = _core.subopt_range(s1, s2, delta, limit, material, temperature,
                                        _ions(na, mg, dntp, salt_model))
        if cut:
            warnings.warn(f"subopt: the list within delta {delta} stops at {len(found)} "
                          f"structures: the search keeps at most limit={limit} at a time, and "
                          "more may lie within delta", SuboptimalLimitWarning, stacklevel=2)
        return found
    return _core.subopt(s1, s2, n, delta, material, temperature,
                        _ions(na, mg, dntp, salt_model))


def energy(s1: str, s2: str, structure: str, *, material: str = "dna",
           temperature: float = 37.0, na: float = 1.0, mg: float = 0.0,
           dntp: float = 0.0, salt_model: str = "owczarzy") -> float:
    """The free energy of the given structure of s1 with s2."""
    return _core.energy(s1, s2, structure, material, temperature,
                        _ions(na, mg, dntp, salt_model))


def enthalpy(s1: str, s2: str, structure: str, *, material: str = "dna",
             temperature: float = 37.0, na: float = 1.0, mg: float = 0.0,
             dntp: float = 0.0, salt_model: str = "owczarzy") -> float:
    """The enthalpy of the given structure of s1 with s2."""
    return _core.enthalpy(s1, s2, structure, material, temperature,
                          _ions(na, mg, dntp, salt_model))


def _ions(na=1.0, mg=0.0, dntp=0.0, salt_model="owczarzy"):
    """The ionic conditions as _core takes them; the library checks the values."""
    for name, value in (("na", na), ("mg", mg), ("dntp", dntp)):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise ValueError(f"{name} must be a concentration in mol/L, not {value!r}")
    if not isinstance(salt_model, str):
        raise ValueError(f"salt_model must be \"owczarzy\" or \"wetmur\", not {salt_model!r}")
    return (float(na), float(mg), float(dntp), salt_model)


def _salt_as_na(salt, na):
    """The positional salt of the melting temperatures is the sodium: na, if given, must
    agree with it."""
    if na is None:
        return salt
    if salt != 1.0 and na != salt:
        raise ValueError(f"give the sodium once: salt {salt!r} and na {na!r}")
    return na


def _concentrations(conc1, conc2, salt):
    conc2 = conc1 if conc2 is None else conc2
    for name, value in (("conc1", conc1), ("conc2", conc2), ("salt", salt)):
        if not (isinstance(value, (int, float)) and math.isfinite(value) and value > 0):
            raise ValueError(f"{name} must be a positive concentration in mol/L, not {value!r}")
    return float(conc1), float(conc2), float(salt)


def melting_temperature(seq: str, conc1: float = 1e-7, conc2: Optional[float] = None,
                        salt: float = 1.0, *, material: str = "dna",
                        temperature: float = 37.0, na: Optional[float] = None, mg: float = 0.0,
                        dntp: float = 0.0, salt_model: str = "owczarzy") -> float:
    """The melting temperature (degrees C) of seq with its exact complement under the
    unified nearest-neighbour DNA model of 2004, as tmscan computes it: strand
    concentrations conc1 and conc2 (default conc1) and sodium salt (the same as na), all in
    mol/L, at the ions given (by default through the Owczarzy corrections; tmscan's is
    salt_model="wetmur"). A self-complementary seq gets the symmetry term and its own
    concentration term: ln(conc1 + conc2) in place of ln((conc1 + conc2) / 4).

    The model has DNA parameters only: material must be "dna"; the temperature is checked
    but does not enter the result."""
    _core.check_parameters(material, temperature)
    if material.lower() != "dna":
        raise ValueError("melting_temperature: the 2004 duplex model has DNA parameters only; "
                         "melting_temperature_of_structure takes RNA")
    _core.check_sequence(seq)
    if len(seq) < 2:
        raise ValueError("melting_temperature: a duplex needs at least two bases")
    c1, c2, c_na = _concentrations(conc1, conc2, salt)
    return _core.melting_temperature(seq, c1, c2,
                                     _ions(_salt_as_na(c_na, na), mg, dntp, salt_model))


def melting_temperature_of_structure(s1: str, s2: str, structure: str, conc1: float = 1e-7,
                                     conc2: Optional[float] = None, salt: float = 1.0, *,
                                     material: str = "dna",
                                     temperature: float = 37.0, na: Optional[float] = None,
                                     mg: float = 0.0, dntp: float = 0.0,
                                     salt_model: str = "owczarzy") -> float:
    """The melting temperature (degrees C) of the given structure of s1 with s2: its free
    energy at temperature and its enthalpy from the parameter set in the two-state model,
    at strand concentrations conc1 and conc2 (default conc1) and sodium salt (mol/L). The
    duplex counts as self-complementary when s1 and s2 are the same self-complementary
    strand."""
    c1, c2, c_na = _concentrations(conc1, conc2, salt)
    return _core.melting_temperature_of_structure(s1, s2, structure, c1, c2, material,
                                                  temperature,
                                                  _ions(_salt_as_na(c_na, na), mg, dntp,
                                                        salt_model))


def reverse_complement(seq: str, *, material: str = "dna") -> str:
    """The Watson-Crick reverse complement of seq in upper case, with T for DNA and U for
    RNA: the strand seq binds, so that f"{seq}&{reverse_complement(seq)}" is its duplex."""
    return _core.reverse_complement(seq, material)


CROSSTALK_MODES = {"word-complement": 0, "word-word": 1, "complement-complement": 2}
CROSSTALK_MEASURES = {"mfe": 0, "ensemble": 1, "bound": 2}


def crosstalk(words: Sequence[str], mode: str = "word-complement", threads: int = 0, *,
              material: str = "dna", temperature: float = 37.0, measure: str = "mfe",
              conc: float = 1e-7, na: float = 1.0, mg: float = 0.0, dntp: float = 0.0,
              salt_model: str = "owczarzy"):
    """The cross-talk matrix of a word set: a numpy array M (N x N) of minimum free
    energies, M[i][j] = dG(w_i, wcc(w_j)) for "word-complement" (the diagonal: each word
    with its own complement), dG(w_i, w_j) for "word-word", dG(wcc(w_i), wcc(w_j)) for
    "complement-complement". threads: 0 every core the process may use; the matrix is the
    same for any number.

    measure: "mfe" (the minimum free energy, kcal/mol), "ensemble" (the ensemble free
    energy -RT ln Z of the pair, kcal/mol) or "bound" (the fraction of the first strand in
    the pair's dimer at equilibrium, each strand at conc mol/L, the homodimers competing),
    as helixfold crosstalk --measure."""
    if isinstance(words, str):
        raise TypeError("crosstalk: words must be a sequence of strings, not one string")
    if mode not in CROSSTALK_MODES:
        raise ValueError(f"crosstalk: mode must be one of {', '.join(CROSSTALK_MODES)}, "
                         f"not {mode!r}")
    if isinstance(threads, bool) or not isinstance(threads, int) or threads < 0:
        raise ValueError(f"crosstalk: threads must be a whole number of at least 0, not {threads!r}")
    if measure not in CROSSTALK_MEASURES:
        raise ValueError(f"crosstalk: measure must be one of {', '.join(CROSSTALK_MEASURES)}, "
                         f"not {measure!r}")
    return _core.crosstalk(list(words), CROSSTALK_MODES[mode], threads, material, temperature,
                           CROSSTALK_MEASURES[measure], float(conc), _ions(na, mg, dntp, salt_model))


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
             seed: int = 1, conc: Optional[Sequence[float]] = None, na: float = 1.0,
             mg: float = 0.0, dntp: float = 0.0, salt_model: str = "owczarzy") -> Ensemble:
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
        s1, s2, material, temperature, bool(probabilities), sample, seed, totals,
        _ions(na, mg, dntp, salt_model))
    return Ensemble(g, e, structure, p, pairs, samples, None if c is None else Concentrations(*c))


@dataclass(frozen=True)
class Melt:
    """A melting curve, as ``helixfold melt`` gives it: the temperatures of the grid
    (degrees C), the fraction at each (of the strands in a dimer for two strands, folded
    for one), and the midpoint, the first temperature where the fraction falls through
    0.5, interpolated linearly (None when it does not on the grid)."""

    temperatures: List[float]
    fractions: List[float]
    midpoint: Optional[float]


def melt(s1: str, s2: Optional[str] = None, *, material: str = "dna", start: float = 20.0,
         stop: float = 90.0, step: float = 1.0, conc: float = 1e-7, na: float = 1.0,
         mg: float = 0.0, dntp: float = 0.0, salt_model: str = "owczarzy") -> Melt:
    """The melting curve of s1 with s2, each at total conc mol/L: the fraction of the
    strands in a dimer (AB, AA or BB) at the equilibrium of the ensemble; for s1 alone,
    the probability that it is folded. On the grid start, start + step, ... up to stop
    (0 to 100 degrees C, step above 0), at the ionic conditions na, mg and dntp (mol/L);
    the parameter set of each temperature is loaded once for the process."""
    for name, value in (("start", start), ("stop", stop), ("step", step), ("conc", conc)):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise ValueError(f"melt: {name} must be a number, not {value!r}")
    _core.check_parameters(material, 37.0)
    temperatures, fractions, midpoint = _core.melt(s1, s2, material, float(start), float(stop),
                                                   float(step), float(conc),
                                                   _ions(na, mg, dntp, salt_model))
    return Melt(list(temperatures), list(fractions), midpoint)


@dataclass(frozen=True)
class DesignWord:
    """One word of a designed set and its figures (kcal/mol, Tm in degrees Celsius): the
    Tm and free energy of its perfect duplex with its complement, the hairpins and
    homodimers of word and complement, and its worst off-target with the partner's name and
    the combination that gives it (None for a set of one word without homodimers)."""

    name: str
    word: str
    complement: str
    kept: bool
    tm: float
    duplex: float
    hairpin_word: float
    hairpin_complement: float
    homodimer_word: float
    homodimer_complement: float
    worst_offtarget: Optional[float]
    partner: Optional[str]
    combination: Optional[str]


@dataclass(frozen=True)
class Design:
    """A designed word set: its words, the worst off-target of the set and the pair that
    gives it, each constraint asked for as (name, met, detail), whether all are met, why
    the search ended (met, stalled, time) and what it took."""

    words: List[DesignWord]
    worst_offtarget: Optional[float]
    worst_pair: str
    constraints: List[Tuple[str, bool, str]]
    all_met: bool
    ended: str
    seconds: float
    rounds: int
    candidates: int
    folds: int


def _design_window(name: str, value) -> Tuple[Optional[float], Optional[float]]:
    if value is None:
        return None, None
    try:
        low, high = value
        return float(low), float(high)
    except (TypeError, ValueError):
        raise ValueError(f"design: {name} must be a pair (min, max) of numbers, not {value!r}") from None


def _design_whole(name: str, value, least: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int) or value < least:
        raise ValueError(f"design: {name} must be a whole number of at least {least}, not {value!r}")
    return value


def design(count: int, length: int, *, alphabet: str = "ACGT",
           gc: Optional[Tuple[float, float]] = None, max_run: Optional[int] = None,
           forbid: Sequence[str] = (), keep: Sequence[str] = (),
           tm: Optional[Tuple[float, float]] = None, max_hairpin: Optional[float] = None,
           max_homodimer: Optional[float] = None, max_offtarget: Optional[float] = None,
           combinations: str = "all", time: float = 60.0, seed: int = 1, threads: int = 0,
           conc: float = 1e-7, na: float = 1.0, temperature: float = 37.0) -> Design:
    """A set of count DNA words of length bases that bind their own complements and as
    little as the search can reach anything else, as helixfold design gives it: gc and tm
    are windows (min, max) (fractions; degrees Celsius at conc mol/L of each strand and na
    mol/L of sodium), max_run the longest run of one base, forbid subsequences in no word
    and no complement, keep words of the set as they are; max_hairpin, max_homodimer and
    max_offtarget bounds in kcal/mol (a value at or above the bound keeps it);
    combinations "all" or names joined by "," (word-complement, word-word,
    complement-complement, homodimer). The search stops when every constraint is met,
    when it finds nothing better, or after time seconds; the same seed gives the same set
    for any number of threads when it ends by itself. The interpreter lock is released
    while it runs. Bad input raises ValueError naming the argument."""
    for name, strings in (("forbid", forbid), ("keep", keep)):
        if isinstance(strings, str) or not all(isinstance(x, str) for x in strings):
            raise ValueError(f"design: {name} must be a sequence of strings, not {strings!r}")
    gc_min, gc_max = _design_window("gc", gc)
    tm_min, tm_max = _design_window("tm", tm)
    result = _core.design(
        _design_whole("count", count, 1), _design_whole("length", length, 1), str(alphabet),
        0.0 if gc_min is None else gc_min, 1.0 if gc_max is None else gc_max,
        0 if max_run is None else _design_whole("max_run", max_run, 1), list(forbid), list(keep),
        tm_min, tm_max, max_hairpin, max_homodimer, max_offtarget, str(combinations),
        float(time), _design_whole("seed", seed, 0), _design_whole("threads", threads, 0), float(conc),
        float(na), "dna", temperature)
    return Design(
        words=[DesignWord(**w) for w in result["words"]],
        worst_offtarget=result["worst_offtarget"], worst_pair=result["worst_pair"],
        constraints=[tuple(c) for c in result["constraints"]], all_met=result["all_met"],
        ended=result["ended"], seconds=result["seconds"], rounds=result["rounds"],
        candidates=result["candidates"], folds=result["folds"])


@dataclass(frozen=True)
class Complex:
    """An ordered complex of 1 to 4 strands, as ``helixfold mfe`` and ``pf`` give a record
    S1&S2&S3&S4 of it: mfe, its least connected structure as a Fold (None when the strands
    cannot connect); energy, the free energy -RT ln Z of its connected structures (kcal/mol;
    inf when there is none); pairs (i, j, p) of probability at least 0.001 in that ensemble,
    positions from 0 over the joined strands (None unless asked for); samples drawn from it
    (None unless asked for). For one strand every structure counts, as in mfe and ensemble;
    for two, only the connected ones (the dimer)."""

    strands: Tuple[str, ...]
    mfe: Optional[Fold]
    energy: float
    pairs: Optional[List[Tuple[int, int, float]]]
    samples: Optional[List[str]]


def complex(strands, *, material: str = "dna", temperature: float = 37.0,  # noqa: A001
            probabilities: bool = False, sample: int = 0, seed: int = 1, na: float = 1.0,
            mg: float = 0.0, dntp: float = 0.0, salt_model: str = "owczarzy") -> Complex:
    """The ordered complex of strands (a sequence of 1 to 4 strings, or one string
    "S1&S2&S3") in the order given (see Complex): its minimum free energy, its ensemble free
    energy and, as asked, its pair probabilities and samples (sample 0 to 1000000 drawn with
    the generator seeded with seed). Bad input raises ValueError."""
    if isinstance(strands, str):
        strands = strands.split("&")
    if not all(isinstance(s, str) for s in strands):
        raise ValueError(f"complex: strands must be strings, not {strands!r}")
    strands = list(strands)
    if not 1 <= len(strands) <= 4:
        raise ValueError(f"complex: a complex holds 1 to 4 strands, not {len(strands)}")
    if not _whole(sample) or not 0 <= sample <= 1000000:
        raise ValueError(f"complex: sample must be a whole number from 0 to 1000000, "
                         f"not {sample!r}")
    if not _whole(seed) or not 0 <= seed < 2**64:
        raise ValueError(f"complex: seed must be a whole number from 0 to 2**64 - 1, not {seed!r}")
    fold, energy, pairs, samples = _core.complex(strands, material, temperature,
                                                 bool(probabilities), sample, seed,
                                                 _ions(na, mg, dntp, salt_model))
    return Complex(tuple(strands), None if fold is None else Fold(*fold), energy, pairs, samples)


@dataclass(frozen=True)
class TubeComplex:
    """One complex of a tube: its name (its strands' names joined by "+"), its strands'
    indices in ascending order (an index once per copy), its distinct cyclic orders, each in
    its canonical rotation, ln Q at the standard state of 1 mol/L, its free energy -RT ln Q
    (kcal/mol; inf when no structure connects its strands) and its equilibrium
    concentration (mol/L)."""

    name: str
    strands: Tuple[int, ...]
    orders: List[Tuple[int, ...]]
    log_partition: float
    energy: float
    concentration: float


@dataclass(frozen=True)
class TubeWord:
    """A word of the tube and its complement (strand indices: the complement is the first
    later strand whose sequence is the word's reverse complement) and the fraction of the
    word in their dimer."""

    word: int
    complement: int
    bound: float


@dataclass(frozen=True)
class Tube:
    """The equilibrium of a test tube, as ``helixfold tube`` gives it: every complex of at
    most max_size strands, by size then by strands; for each strand the fraction of its
    total in each complex that holds it, as (index into complexes, fraction); the words
    with their complements; the largest relative mass-balance error of a strand and the
    Newton steps taken."""

    names: List[str]
    complexes: List[TubeComplex]
    fractions: List[List[Tuple[int, float]]]
    words: List[TubeWord]
    mass_balance_error: float
    iterations: int

    def complex(self, name: str) -> TubeComplex:
        """The complex of that name ("A+B")."""
        for c in self.complexes:
            if c.name == name:
                return c
        raise KeyError(name)


def tube(strands: Sequence[str], concentrations, max_size: int = 2,
         names: Optional[Sequence[str]] = None, *, threads: int = 0, material: str = "dna",
         temperature: float = 37.0, na: float = 1.0, mg: float = 0.0, dntp: float = 0.0,
         salt_model: str = "owczarzy") -> Tube:
    """The equilibrium of the strands in a tube (see Tube): concentrations are their totals
    in mol/L (one number for all, or one each; above 0 and at most 1), max_size the most
    strands of a complex (1 to 4), names their names (default "1", "2", ...; unique, without
    "+"). The complexes are computed on threads (0 for every core; the result is the same for
    any number) without the interpreter lock. Bad input raises ValueError."""
    if isinstance(strands, str) or not all(isinstance(s, str) for s in strands):
        raise ValueError(f"tube: strands must be a sequence of strings, not {strands!r}")
    strands = list(strands)
    if isinstance(concentrations, (int, float)) and not isinstance(concentrations, bool):
        concentrations = [concentrations] * len(strands)
    if isinstance(concentrations, str):
        raise ValueError(f"tube: concentrations must be numbers, not {concentrations!r}")
    concentrations = list(concentrations)
    if len(concentrations) != len(strands) or not all(
            isinstance(c, (int, float)) and not isinstance(c, bool) for c in concentrations):
        raise ValueError(f"tube: concentrations must be {len(strands)} numbers of mol/L, one a "
                         f"strand, not {concentrations!r}")
    if names is None:
        names = [str(k + 1) for k in range(len(strands))]
    if isinstance(names, str) or not all(isinstance(n, str) for n in names) or \
            len(list(names)) != len(strands):
        raise ValueError(f"tube: names must be {len(strands)} strings, one a strand, not {names!r}")
    names = list(names)
    if not _whole(max_size) or not 1 <= max_size <= 4:
        raise ValueError(f"tube: max_size must be a whole number from 1 to 4, not {max_size!r}")
    if not _whole(threads) or threads < 0:
        raise ValueError(f"tube: threads must be a whole number of at least 0, not {threads!r}")
    complexes, fractions, words, error, iterations = _core.tube(
        strands, [float(c) for c in concentrations], names, max_size, threads, material,
        temperature, _ions(na, mg, dntp, salt_model))
    return Tube(names,
                [TubeComplex(n, tuple(s), [tuple(o) for o in orders], q, g, c)
                 for n, s, orders, q, g, c in complexes],
                [[tuple(f) for f in strand] for strand in fractions],
                [TubeWord(*w) for w in words], error, iterations)
