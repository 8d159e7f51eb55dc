"""Drawings of Helixkit results as SVG text, drawn by the library (the same pictures as
``helixfold draw``, ``helixfold pf --dotplot`` and ``helixfold crosstalk --svg``). Each
function returns the SVG document as a string; write it to a file or show it in a notebook
(``IPython.display.SVG(text)``).
"""

from typing import Optional, Sequence, Union

import numpy as np

from . import CROSSTALK_MEASURES, _core, crosstalk, mfe

__all__ = ["structure_svg", "dotplot_svg", "crosstalk_svg"]


def _strands(strands: Union[str, Sequence[str]]):
    if isinstance(strands, str):
        return strands.split("&")
    return list(strands)


def structure_svg(strands: Union[str, Sequence[str]], structure: Optional[str] = None, *,
                  probabilities: bool = False, material: str = "dna", temperature: float = 37.0,
                  title: Optional[str] = None) -> str:
    """The structure of the strands ("S1&S2", or a list of any number of strands) drawn on
    the radial loop layout: each strand in its colour with its 5' and 3' ends marked, the
    base letters, the pairs as lines. structure: dot-bracket with "&" between strands; None
    for the minimum-free-energy structure (one or two strands). probabilities: fill each base
    by the probability, in the ensemble, of its state in the drawn structure (one or two
    strands)."""
    parts = _strands(strands)
    if structure is None or probabilities:
        if not 1 <= len(parts) <= 2:
            raise ValueError("structure_svg: the MFE structure and the probabilities take one or "
                             "two strands")
    if structure is None:
        structure = mfe(parts[0], parts[1] if len(parts) == 2 else None, material=material,
                        temperature=temperature).structure
    values = []
    if probabilities:
        values = _core.state_probabilities(parts[0], parts[1] if len(parts) == 2 else None,
                                           structure, material, temperature)
    return _core.structure_svg(parts, structure, values, "" if title is None else title)


def dotplot_svg(s1: str, s2: Optional[str] = None, *, material: str = "dna",
                temperature: float = 37.0, title: Optional[str] = None) -> str:
    """The dot plot of s1 (with s2): the pair probabilities of the ensemble above the
    diagonal (squares of side sqrt(p)), the MFE structure below, the strand break marked."""
    return _core.dotplot_svg(s1, s2, material, temperature, "" if title is None else title)


def crosstalk_svg(words: Sequence[str], matrix=None, *, labels: Optional[Sequence[str]] = None,
                  mode: str = "word-complement", measure: str = "mfe", conc: float = 1e-7,
                  threads: int = 0, material: str = "dna", temperature: float = 37.0,
                  title: Optional[str] = None) -> str:
    """The heatmap of the cross-talk matrix of words (helixkit.crosstalk with mode, measure,
    conc, threads, material and temperature, unless matrix gives it): a cell per pair, the
    words (or labels) on both axes, the diagonal outlined, and a colour scale in kcal/mol or
    fraction bound (logarithmic)."""
    words = list(words)
    if measure not in CROSSTALK_MEASURES:
        raise ValueError(f"crosstalk_svg: measure must be one of {', '.join(CROSSTALK_MEASURES)}, "
                         f"not {measure!r}")
    if matrix is None:
        matrix = crosstalk(words, mode, threads, material=material, temperature=temperature,
                           measure=measure, conc=conc)
    matrix = np.asarray(matrix, dtype=float)
    names = words if labels is None else list(labels)
    if matrix.shape != (len(names), len(names)):
        raise ValueError(f"crosstalk_svg: the matrix is {matrix.shape}, not "
                         f"{len(names)} x {len(names)}")
    return _core.crosstalk_svg(names, matrix.ravel().tolist(), CROSSTALK_MEASURES[measure],
                               "" if title is None else title)
