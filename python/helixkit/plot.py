"""Pictures of Helixkit results with matplotlib (drawn with the Agg canvas, no display
needed)."""

from typing import Optional, Sequence

import numpy as np
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure

from . import Melt, crosstalk

_AXES = {
    "word-complement": ("word $w_i$", "complement wcc($w_j$)"),
    "word-word": ("word $w_i$", "word $w_j$"),
    "complement-complement": ("complement wcc($w_i$)", "complement wcc($w_j$)"),
}


def crosstalk_heatmap(words: Sequence[str], matrix=None, *, mode: str = "word-complement",
                      threads: int = 0, material: str = "dna", temperature: float = 37.0,
                      labels: Optional[Sequence[str]] = None, title: Optional[str] = None,
                      cmap: str = "magma", measure: str = "mfe", conc: float = 1e-7) -> Figure:
    """A heatmap of the cross-talk matrix of words (helixkit.crosstalk with mode, threads,
    material and temperature, unless matrix gives it): one cell per pair, the rows and
    columns labelled with the words (or labels), the diagonal (in "word-complement", each
    word with its own complement) outlined, and a colour bar in kcal/mol. The strongest
    binding (most negative) is the brightest. measure and conc as for helixkit.crosstalk:
    with "bound" the colour bar shows the fraction bound on a logarithmic scale, the largest
    brightest.

    Returns a matplotlib Figure; save it with fig.savefig("crosstalk.png")."""
    words = list(words)
    if matrix is None:
        matrix = crosstalk(words, mode, threads, material=material, temperature=temperature,
                           measure=measure, conc=conc)
    matrix = np.asarray(matrix, dtype=float)
    n = len(words)
    if matrix.shape != (n, n):
        raise ValueError(f"crosstalk_heatmap: the matrix is {matrix.shape}, not {n} x {n}")
    labels = words if labels is None else list(labels)
    if len(labels) != n:
        raise ValueError(f"crosstalk_heatmap: {len(labels)} labels for {n} words")
    if mode not in _AXES:
        raise ValueError(f"crosstalk_heatmap: mode must be one of {', '.join(_AXES)}, not {mode!r}")

    side = min(4.0 + 0.12 * n, 16.0)
    fig = Figure(figsize=(side + 1.5, side), layout="constrained")
    FigureCanvasAgg(fig)
    ax = fig.add_subplot()
    if measure == "bound":
        from matplotlib.colors import LogNorm
        positive = matrix[matrix > 0]
        low = positive.min() if positive.size else 1e-12
        image = ax.imshow(np.maximum(matrix, low), cmap=cmap, interpolation="nearest",
                          aspect="equal", norm=LogNorm(vmin=low, vmax=max(matrix.max(), low)))
    else:
        # Reversed, so that the most negative energies (strong binding) are the brightest.
        image = ax.imshow(matrix, cmap=f"{cmap}_r", interpolation="nearest", aspect="equal")
    ax.scatter(np.arange(n), np.arange(n), marker="s", s=max(4.0, 2400.0 / max(n, 1)),
               facecolors="none", edgecolors="#00b4ff", linewidths=0.7,
               label="diagonal: $w_i$ with wcc($w_i$)" if mode == "word-complement"
               else "diagonal")
    ax.set_xlim(-0.5, n - 0.5)
    ax.set_ylim(n - 0.5, -0.5)
    font = max(2.5, min(9.0, 360.0 / max(n, 1)))
    ax.set_xticks(np.arange(n))
    ax.set_yticks(np.arange(n))
    ax.set_xticklabels(labels, rotation=90, fontsize=font, family="monospace")
    ax.set_yticklabels(labels, fontsize=font, family="monospace")
    ax.tick_params(length=1.5, width=0.4)
    row_label, column_label = _AXES[mode]
    ax.set_ylabel(row_label)
    ax.set_xlabel(column_label)
    if title is None:
        title = f"Cross-talk of {n} words ({material.upper()}, {temperature:g} °C)"
        if mode == "word-complement":
            title += "\noutlined: the diagonal, each word with its own complement"
    ax.set_title(title)
    bar = fig.colorbar(image, ax=ax, shrink=0.8)
    bar.set_label({"mfe": "minimum free energy ΔG (kcal/mol)",
                   "ensemble": "ensemble free energy ΔG (kcal/mol)"}.get(
                       measure, f"fraction bound at {conc:g} M"))
    return fig


def melt_curve(curves, labels: Optional[Sequence[str]] = None, *,
               title: Optional[str] = None) -> Figure:
    """The melting curves (a helixkit.Melt or a sequence of them) on one plot: the fraction
    against the temperature, each midpoint marked with a dot and the half line dashed.

    Returns a matplotlib Figure; save it with fig.savefig("melt.png")."""
    curves = [curves] if isinstance(curves, Melt) else list(curves)
    if labels is not None and len(labels) != len(curves):
        raise ValueError(f"melt_curve: {len(labels)} labels for {len(curves)} curves")
    fig = Figure(figsize=(6.4, 4.2), layout="constrained")
    FigureCanvasAgg(fig)
    ax = fig.add_subplot()
    ax.axhline(0.5, color="#999999", linewidth=0.8, linestyle="--")
    for k, curve in enumerate(curves):
        label = labels[k] if labels is not None else None
        if label is not None and curve.midpoint is not None:
            label += f" (midpoint {curve.midpoint:.1f} °C)"
        (line,) = ax.plot(curve.temperatures, curve.fractions, linewidth=1.6, label=label)
        if curve.midpoint is not None:
            ax.plot([curve.midpoint], [0.5], "o", color=line.get_color(), markersize=5)
    ax.set_ylim(-0.02, 1.02)
    ax.set_xlabel("temperature (°C)")
    ax.set_ylabel("fraction in a duplex (or folded)")
    ax.set_title(title if title is not None else "Melting curves")
    if labels is not None:
        ax.legend(fontsize=8)
    return fig
