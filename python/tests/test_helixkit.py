"""The package against the library's C++ results, its refusals and its heatmap."""

import io
import json
import math
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import helixkit
from helixkit import _core
from helixkit.plot import crosstalk_heatmap, melt_curve

from conftest import SOURCE_DIR, program

DNA_PAIRS = [("GGTCAGAACTGA", "TCAGTTCTGACC"), ("GCATGCAAGT", "ACTTGCATGC"),
             ("CGAAAACC", "GAAGGAAGAG")]
RNA_PAIRS = [("GACGUUAGUUAUAGGCCAGUGU", "GGCGGACCUCUCC"), ("GGCACCGGCGGCG", "UGGUCUAUGCUUU")]
SINGLES = ["GGGGAAAACCCCAAAAGGGG", "GACGUUAGUUAUAGGCCAGUGU"]
# Strands, a structure with "&" at the break, and whether the duplex is self-complementary.
STRUCTURES = [("GCATCGAT", "ATCGATGC", "((((((((&))))))))", 0),
              ("GCATCGAT", "ATCGATGC", "(((..(((&)))..)))", 0),
              ("GGTCAGAACTGA", "TCAGTTCTGACC", ".(((((((((((&))))))))))).", 0),
              ("ACGCGT", "ACGCGT", "((((((&))))))", 1)]
WORDS = ["GGTCAGAACTGA", "GACAATCGACAG", "TTGCGGGTAGTT", "CTCAACGTCAGA"]
# Back and forth: each set again after others, so that stale tables would show.
SETS = [("dna", 37.0), ("rna", 37.0), ("dna", 55.0), ("rna", 25.0), ("dna", 37.0), ("rna", 37.0)]


def test_functions_give_the_library_results_across_parameter_switches(reference):
    for material, temperature in SETS:
        kw = dict(material=material, temperature=temperature)
        pairs = DNA_PAIRS + RNA_PAIRS
        commands = [f"mfe {s}" for s in SINGLES]
        commands += [f"mfe {a} {b}" for a, b in pairs]
        commands += [f"subopt_n {a} {b} 4" for a, b in pairs]
        commands += [f"subopt_delta {a} {b} 1.0" for a, b in pairs]
        commands += [f"energy {a} {b} {s}" for a, b, s, _ in STRUCTURES]
        commands += [f"enthalpy {a} {b} {s.replace('&', '')}" for a, b, s, _ in STRUCTURES]
        commands += [f"tm_structure {a} {b} {s} {sc} 1e-06 2e-06 0.5" for a, b, s, sc in STRUCTURES]
        commands.append("crosstalk " + " ".join(WORDS))
        expected = iter(reference(material, temperature, commands))

        for s in SINGLES:
            assert helixkit.mfe(s, **kw) == helixkit.Fold(*next(expected), None)
        for a, b in pairs:
            assert helixkit.mfe(a, b, **kw) == helixkit.Fold(*next(expected))
        for a, b in pairs:
            e = next(expected)
            assert helixkit.subopt(a, b, n=4, **kw) == list(zip(e[0::2], e[1::2]))
        for a, b in pairs:
            e = next(expected)
            assert helixkit.subopt(a, b, delta=1.0, **kw) == list(zip(e[0::2], e[1::2]))
        for a, b, s, _ in STRUCTURES:
            assert helixkit.energy(a, b, s, **kw) == next(expected)[0]
        for a, b, s, _ in STRUCTURES:
            assert helixkit.enthalpy(a, b, s, **kw) == next(expected)[0]
        for a, b, s, _ in STRUCTURES:
            tm = helixkit.melting_temperature_of_structure(a, b, s, 1e-6, 2e-6, 0.5, **kw,
                                                          salt_model="wetmur")
            assert tm == next(expected)[0]
        m = helixkit.crosstalk(WORDS, **kw)
        assert m.shape == (len(WORDS), len(WORDS))
        assert m.ravel().tolist() == next(expected)


def test_ensemble_gives_the_library_results(reference):
    records = [DNA_PAIRS[0], ("GCATGCAAGT", "GCATGCAAGT"), ("GGGGAAAACCCCAAAAGGGG", None)]
    for material, temperature in [("dna", 37.0), ("rna", 55.0)]:
        kw = dict(material=material, temperature=temperature)
        rows = [(a, b) if material == "dna" else (a.replace("T", "U"), b and b.replace("T", "U"))
                for a, b in records]
        commands = []
        for a, b in rows:
            both = a + ("" if b is None else " " + b)
            commands += [f"ensemble {both}", f"pairs {both}", f"sample 5 11 {both}",
                         f"dimers 1e-06 3e-06 {both}"]
        expected = iter(reference(material, temperature, commands))
        for a, b in rows:
            got = helixkit.ensemble(a, b, probabilities=True, sample=5, seed=11, conc=(1e-6, 3e-6),
                                    **kw)
            g, e, structure, p = next(expected)
            assert (got.energy, got.mfe_energy, got.mfe_structure, got.mfe_probability) == \
                (g, e, structure, p)
            pairs = next(expected)
            assert got.pairs == [(int(pairs[k]), int(pairs[k + 1]), pairs[k + 2])
                                 for k in range(0, len(pairs), 3)]
            assert got.samples == next(expected)
            c = next(expected)
            if b is None:
                assert got.concentrations == helixkit.Concentrations(c[0], None, None, c[1], None)
            else:
                assert got.concentrations == helixkit.Concentrations(*c)
        # Without the options, only the energies and the least structure.
        plain = helixkit.ensemble(*rows[0], **kw)
        assert (plain.pairs, plain.samples, plain.concentrations) == (None, None, None)


def test_ensemble_holds_what_helixfold_pf_prints():
    a, b = DNA_PAIRS[1]
    done = subprocess.run([program("helixfold"), "pf", "--format", "json", "--probabilities",
                           "--sample", "4", "--seed", "9", "--conc", "1e-6,2e-6", "-T", "45"],
                          input=f"{a}&{b}\n", capture_output=True, text=True, check=True)
    printed = json.loads(done.stdout)
    got = helixkit.ensemble(a, b, temperature=45, probabilities=True, sample=4, seed=9,
                            conc=(1e-6, 2e-6))
    six = lambda x: float(f"{x:.6g}")
    assert printed["dG"] == round(got.energy, 2)
    assert (printed["mfe_dG"], printed["mfe_structure"]) == (got.mfe_energy, got.mfe_structure)
    assert printed["p_mfe"] == six(got.mfe_probability)
    assert printed["pairs"] == [[i + 1, j + 1, six(p)] for i, j, p in got.pairs]
    assert printed["samples"] == got.samples
    c = got.concentrations
    assert [printed[f"conc_{n}"] for n in ("A", "B", "AB", "AA", "BB")] == \
        [six(x) for x in (c.A, c.B, c.AB, c.AA, c.BB)]


def test_crosstalk_modes_and_threads():
    wcc = [w[::-1].translate(str.maketrans("ACGT", "TGCA")) for w in WORDS]
    firsts = {"word-complement": WORDS, "word-word": WORDS, "complement-complement": wcc}
    seconds = {"word-complement": wcc, "word-word": WORDS, "complement-complement": wcc}
    for mode in helixkit.CROSSTALK_MODES:
        m = helixkit.crosstalk(WORDS, mode, threads=1, material="rna", temperature=42)
        want = [[helixkit.mfe(a, b, material="rna", temperature=42).energy for b in seconds[mode]]
                for a in firsts[mode]]
        assert m.tolist() == want, mode
        assert np.array_equal(helixkit.crosstalk(WORDS, mode, threads=0, material="rna",
                                                 temperature=42), m)
    assert helixkit.crosstalk([]).shape == (0, 0)


def test_melting_temperature_as_tmscan(tmp_path):
    sequences = ["CCCCCAAAAA", "ACGTACGT", "GGTCAGAACTGA", "acguacgu", "GCATGCAAGTTT"]
    (tmp_path / "seqs.txt").write_text("\n".join(sequences) + "\n")
    out = subprocess.run([program("tmscan"), str(tmp_path / "seqs.txt"), "20"],
                         capture_output=True, text=True, check=True).stdout
    for line, seq in zip(out.splitlines(), sequences, strict=True):
        assert line == f"{seq}\t{helixkit.melting_temperature(seq):g}"


def _wordmosaic_program(path, k, material, temperature):
    out = subprocess.run([program("wordmosaic"), "-f", str(path), "-c", str(k), "-w", material,
                          "-t", str(temperature)], capture_output=True, text=True, check=True,
                         cwd=path.parent).stdout
    return [line.split(": ", 1)[1] for line in out.splitlines() if line.startswith("Comb ")]


@pytest.mark.parametrize("material, temperature, k", [("dna", 37, 5), ("rna", 25, 3)])
def test_wordmosaic_as_the_program(tmp_path, material, temperature, k):
    groups = [["ATTACT", "TGCATG", "ACGATC"], ["CGGCTC", "TTAACC"],
              ["TCAATG", "AACTGC", "AATCCG", "TTTCGC"], ["CAGTGC", "CCTGGT"]]
    path = tmp_path / "groups.txt"
    path.write_text("".join("*\n" + "".join(w + "\n" for w in g) for g in groups))
    lines = _wordmosaic_program(path, k, material.upper(), temperature)
    got = helixkit.wordmosaic(groups, k, material=material, temperature=temperature)
    assert len(got) == len(lines) == k
    assert [f"({' '.join(map(str, c.words))} ) {c.structure} {c.energy:.2f}" for c in got] == lines


def test_invalid_input_raises_value_error_and_the_interpreter_goes_on(reference):
    s1, s2 = DNA_PAIRS[0]
    bad_letter = "Sequence not valid: X found\nOnly acgtuACGTU are allowed"
    bad_material = "Please specify what to fold: RNA or DNA"
    bad_temperature = "Temperature must be between 0 and 100 degrees Celsius"
    cases = [
        (lambda: helixkit.mfe("ACGXT"), bad_letter),
        (lambda: helixkit.mfe(s1, "ACGXT"), bad_letter),
        (lambda: helixkit.energy(s1, "ACGXT", "(((((&)))))"), bad_letter),
        (lambda: helixkit.melting_temperature("ACGXT"), bad_letter),
        (lambda: helixkit.crosstalk([s1, "ACGXT"]), 'word 1 ("ACGXT"): ' + bad_letter),
        (lambda: helixkit.wordmosaic([["ACGT"], ["ACGX"]]), "group 1, word 0 ('ACGX')"),
        (lambda: helixkit.mfe("AC\0GT"), "NUL"),
        (lambda: helixkit.energy(s1, s2, "(((((&)))))"),
         "The given structure is not valid: 10 positions for 24 bases"),
        (lambda: helixkit.enthalpy(s1, s2, "(" * 12 + ")" * 11),
         "The given structure is not valid: 23 positions for 24 bases"),
        (lambda: helixkit.melting_temperature_of_structure(s1, s2, "((&))"), "4 positions for 24"),
        (lambda: helixkit.energy(s1, s2, "(" * 12 + "&&" + ")" * 12), "more than one blank"),
        (lambda: helixkit.mfe(s1, s2, material="xna"), bad_material),
        (lambda: helixkit.crosstalk(WORDS, material="protein"), bad_material),
        (lambda: helixkit.wordmosaic([["ACGT"]], material="xna"), bad_material),
        (lambda: helixkit.mfe(s1, temperature=101), bad_temperature),
        (lambda: helixkit.energy(s1, s2, "." * 24, temperature=float("nan")), bad_temperature),
        (lambda: helixkit.subopt(s1, s2), "exactly one of n and delta"),
        (lambda: helixkit.subopt(s1, s2, n=3, delta=1.0), "exactly one of n and delta"),
        (lambda: helixkit.subopt(s1, s2, n=101),
         "duohelix_ordered_suboptimals: the number of structures must be from 1 to 100; 101 given"),
        (lambda: helixkit.subopt(s1, s2, delta=-0.5), "must be from 0 to 1000 kcal/mol; -0.5 given"),
        (lambda: helixkit.crosstalk(WORDS, mode="word-other"), "mode must be one of"),
        (lambda: helixkit.melting_temperature("A"), "at least two bases"),
        (lambda: helixkit.melting_temperature(s1, material="rna"), "DNA parameters only"),
        (lambda: helixkit.melting_temperature(s1, conc1=0), "conc1 must be a positive"),
        (lambda: helixkit.wordmosaic([["ACGT", "ACG"]]), "the group's first word has 4"),
        (lambda: helixkit.wordmosaic([["ACGT"]], temperature=37.5), "-t needs a whole number"),
        (lambda: helixkit.wordmosaic([["ACGT"]], k=0), "-c needs a whole number of at least 1"),
        (lambda: helixkit.ensemble(s1, "ACGXT"), bad_letter),
        (lambda: helixkit.ensemble(s1, ""), "Empty sequence"),
        (lambda: helixkit.ensemble(s1, material="xna"), bad_material),
        (lambda: helixkit.ensemble(s1, sample=-1), "sample must be a whole number"),
        (lambda: helixkit.ensemble(s1, sample=2, seed=-1), "seed must be a whole number"),
        (lambda: helixkit.ensemble(s1, s2, conc=(1e-6,)), "conc must be two concentrations"),
        (lambda: helixkit.ensemble(s1, s2, conc=(1e-6, -1)), "conc must be two concentrations"),
    ]
    helixkit.mfe(s1, s2, material="rna", temperature=50)
    for call, message in cases:
        with pytest.raises(ValueError) as raised:
            call()
        assert message in str(raised.value)
    # The set loaded before the refusals is still the one used.
    (expected,) = reference("rna", 50, [f"mfe {s1} {s2}"])
    assert helixkit.mfe(s1, s2, material="rna", temperature=50) == helixkit.Fold(*expected)


def test_each_condition_is_read_once():
    s1, s2 = DNA_PAIRS[1]
    helixkit.mfe(s1, s2, material="dna", temperature=30)
    loads = _core.parameter_loads()
    helixkit.energy(s1, s2, "." * 20, material="dna", temperature=30)
    helixkit.crosstalk(WORDS, material="dna", temperature=30)
    helixkit.subopt(s1, s2, n=2, material="dna", temperature=30)
    assert _core.parameter_loads() == loads
    helixkit.mfe(s1, s2, material="rna", temperature=30)
    helixkit.mfe(s1, s2, material="rna", temperature=30)
    helixkit.mfe(s1, s2, material="rna", temperature=31)
    assert _core.parameter_loads() == loads + 2
    # Back to a condition seen before: its set is kept.
    helixkit.mfe(s1, s2, material="dna", temperature=30)
    helixkit.mfe(s1, s2, material="rna", temperature=30)
    assert _core.parameter_loads() == loads + 2


def test_threads_under_different_conditions_get_the_sequential_results():
    conditions = [("dna", 37.0), ("rna", 55.0), ("dna", 55.0), ("rna", 37.0)]
    pairs = DNA_PAIRS * 3

    def work(material, temperature):
        return [(helixkit.mfe(a, b, material=material, temperature=temperature),
                 helixkit.ensemble(a, b, material=material, temperature=temperature).energy)
                for a, b in pairs]

    expected = [work(*c) for c in conditions]
    with ThreadPoolExecutor(max_workers=len(conditions)) as pool:
        got = list(pool.map(lambda c: work(*c), conditions))
    assert got == expected
    assert expected[0] != expected[1]


def test_heatmap_shows_the_matrix():
    matrix = helixkit.crosstalk(WORDS)
    fig = crosstalk_heatmap(WORDS)
    (image,) = fig.axes[0].get_images()
    assert image.get_array().shape == (len(WORDS), len(WORDS))
    assert np.array_equal(image.get_array(), matrix)
    assert [t.get_text() for t in fig.axes[0].get_xticklabels()] == WORDS
    png = io.BytesIO()
    fig.savefig(png, format="png")
    assert png.getvalue().startswith(b"\x89PNG")


def test_example_word_file_draws():
    words = open(os.path.join(SOURCE_DIR, "examples", "words16.txt")).read().split()[2:]
    fig = crosstalk_heatmap(words, threads=2)
    assert fig.axes[0].get_images()[0].get_array().shape == (16, 16)


def test_ions_are_keywords_of_every_function_and_part_of_the_cached_condition():
    a, b = "GCGCAGCCGTCG", "CGACGGCTGCGC"
    duplex = "(" * 12 + "&" + ")" * 12
    loads = _core.parameter_loads()
    # 11 stacks of 0.34 kcal/mol at 50 mM Na+ and 37 degrees; the enthalpy does not move.
    assert helixkit.energy(a, b, duplex, na=0.05) == pytest.approx(
        helixkit.energy(a, b, duplex) + 11 * 0.34, abs=1e-9)
    assert helixkit.enthalpy(a, b, duplex, na=0.05) == helixkit.enthalpy(a, b, duplex)
    assert helixkit.mfe(a, b, na=0.05).energy == pytest.approx(
        helixkit.energy(a, b, duplex, na=0.05), abs=1e-9)
    assert helixkit.ensemble(a, b, na=0.05).energy > helixkit.ensemble(a, b).energy
    m = helixkit.crosstalk([a, b], na=0.05, mg=0.002)
    assert m[0][0] > helixkit.crosstalk([a, b])[0][0]
    assert _core.parameter_loads() == loads + 2  # 50 mM; 50 mM with 2 mM Mg2+
    helixkit.subopt(a, b, n=2, na=0.05)
    assert _core.parameter_loads() == loads + 2
    # The positional salt is the sodium; wetmur is tmscan's term.
    assert helixkit.melting_temperature(a, 1e-7, None, 0.05) == helixkit.melting_temperature(
        a, na=0.05)
    wetmur = helixkit.melting_temperature(a) + 16.6 * math.log10(0.05 / 1.035) + 3.825452
    assert helixkit.melting_temperature(a, na=0.05, salt_model="wetmur") == pytest.approx(
        wetmur, abs=1e-6)
    assert helixkit.melting_temperature(a, na=0.05, mg=0.002) > helixkit.melting_temperature(
        a, na=0.05)
    # Melting curves take the ions at every temperature of the grid.
    assert helixkit.melt(a, b, na=0.05, step=2.0).midpoint < helixkit.melt(a, b, step=2.0).midpoint


def test_bad_ions_raise_value_error_naming_the_keyword():
    s1, s2 = DNA_PAIRS[0]
    cases = [
        (lambda: helixkit.mfe(s1, s2, na=-0.1), "na -0.1: a concentration must not be negative"),
        (lambda: helixkit.energy(s1, s2, "." * 24, na=float("inf")), "na inf: a concentration"),
        (lambda: helixkit.ensemble(s1, na=6), "na 6: above 5 mol/L"),
        (lambda: helixkit.crosstalk([s1], mg=float("nan")), "mg nan"),
        (lambda: helixkit.melting_temperature(s1, mg=0.002, salt_model="wetmur"),
         "mg 0.002: the wetmur salt model has no magnesium term"),
        (lambda: helixkit.subopt(s1, s2, n=1, dntp=0.001), "dntp 0.001: dNTPs enter only"),
        (lambda: helixkit.mfe(s1, salt_model="debye"), 'salt_model must be "owczarzy"'),
        (lambda: helixkit.melting_temperature(s1, 1e-7, None, 0.5, na=0.05),
         "give the sodium once"),
    ]
    for call, message in cases:
        with pytest.raises(ValueError) as raised:
            call()
        assert message in str(raised.value)


def test_no_impossible_value_is_returned():
    # RNA written with T is RNA: the tetraloop bonus is the same as with U.
    for call in (helixkit.mfe, helixkit.ensemble):
        assert call("GGACTTCGGTCC", material="rna") == call("GGACUUCGGUCC", material="rna")
    assert helixkit.mfe("GGACTTCGGTCC", material="rna").energy == -7.1
    # A structure without an energy, and concentrations out of range, are refused.
    cases = [
        (lambda: helixkit.energy("GCAT", "ATGC", "()..&...."), "close a hairpin of 0 bases"),
        (lambda: helixkit.melting_temperature_of_structure("GCAT", "ATGC", "()..&...."),
         "close a hairpin of 0 bases"),
        (lambda: helixkit.melting_temperature("GCATGC", salt=1e-300), "below 0.0001 mol/L"),
        (lambda: helixkit.melting_temperature("GCATGC", conc1=float("nan")), "conc1 must be"),
        (lambda: helixkit.melting_temperature_of_structure("GCAT", "ATGC", "((((&))))", conc1=2),
         "conc1 must be at most 1 mol/L"),
        (lambda: helixkit.ensemble("GCAT", "ATGC", conc=(1e150, 1e150)),
         "must be at most 1 mol/L"),
    ]
    for call, message in cases:
        with pytest.raises(ValueError) as raised:
            call()
        assert message in str(raised.value)


def test_crosstalk_measures_are_the_ensembles():
    wcc = [w[::-1].translate(str.maketrans("ACGT", "TGCA")) for w in WORDS]
    g = helixkit.crosstalk(WORDS, measure="ensemble", threads=2)
    bound = helixkit.crosstalk(WORDS, measure="bound", conc=1e-6, threads=2)
    for i, j in [(0, 0), (1, 3), (3, 2)]:
        e = helixkit.ensemble(WORDS[i], wcc[j], conc=(1e-6, 1e-6))
        assert g[i][j] == e.energy
        assert bound[i][j] == pytest.approx(e.concentrations.AB / 1e-6, rel=1e-12)
    fig = crosstalk_heatmap(WORDS, measure="bound", conc=1e-6)
    assert np.allclose(fig.axes[0].get_images()[0].get_array(), bound)
    assert fig.axes[1].get_ylabel() == "fraction bound at 1e-06 M"
    with pytest.raises(ValueError, match="measure must be one of"):
        helixkit.crosstalk(WORDS, measure="fraction")
    with pytest.raises(ValueError, match="conc"):
        helixkit.crosstalk(WORDS, measure="bound", conc=0)


def test_melt_is_the_ensembles_equilibrium_at_each_temperature():
    a, b = "GGTCAGAACTGA", "TCAGTTCTGACC"
    curve = helixkit.melt(a, b, start=30, stop=60, step=10, conc=1e-6)
    assert curve.temperatures == [30, 40, 50, 60]
    for t, f in zip(curve.temperatures, curve.fractions):
        c = helixkit.ensemble(a, b, temperature=t, conc=(1e-6, 1e-6)).concentrations
        assert f == pytest.approx(1 - (c.A + c.B) / 2e-6, rel=1e-12)
    assert 40 < curve.midpoint < 60
    hairpin = helixkit.melt("GGGGAAAACCCC", step=10, stop=70)
    assert hairpin.midpoint is None and all(f > 0.5 for f in hairpin.fractions)
    fig = melt_curve([curve, hairpin], ["duplex", "hairpin"])
    assert len(fig.axes[0].get_lines()) == 4  # the half line, two curves, one midpoint
    for bad in ({"step": 0}, {"start": 50, "stop": 40}, {"stop": 120}):
        with pytest.raises(ValueError):
            helixkit.melt(a, b, **bad)


SVG = "{http://www.w3.org/2000/svg}"


def _elements(svg_text, tag, cls):
    import xml.etree.ElementTree as ET
    root = ET.fromstring(svg_text)
    return [e for e in root.iter(SVG + tag) if e.get("class") == cls]


def test_drawings_parse_as_svg_with_an_element_per_base_pair_and_cell(tmp_path):
    from helixkit import draw
    pair = ("GGTCAGAACTGA", "TCAGTTCTGACC")
    three = ["GGGCCAGGAA", "CCTGAACCGG", "CCGGTTTGGC"]
    cases = [(draw.structure_svg("&".join(pair)), 24, 12),
             (draw.structure_svg(pair, ".(((((((((((&))))))))))).", probabilities=True), 24, 11),
             (draw.structure_svg("GGGGAAAACCCC", title="<a & b>"), 12, 4),
             (draw.structure_svg(three, "((((((((..&))))..((((&))))..))))"), 30, 12)]
    for svg, bases, pairs in cases:
        assert len(_elements(svg, "circle", "base")) == bases
        assert len(_elements(svg, "line", "pair")) == pairs
    coloured = _elements(cases[1][0], "circle", "base")
    assert len({c.get("fill") for c in coloured}) > 1
    dots = draw.dotplot_svg(*pair)
    e = helixkit.ensemble(*pair, probabilities=True)
    assert len(_elements(dots, "rect", "probability")) >= len(e.pairs)
    assert len(_elements(dots, "rect", "structure")) == 12
    assert len(_elements(dots, "line", "break")) == 2
    heat = draw.crosstalk_svg(WORDS, measure="bound", conc=1e-6)
    assert len(_elements(heat, "rect", "cell")) == len(WORDS) ** 2
    assert len(_elements(heat, "rect", "diagonal")) == len(WORDS)
    with pytest.raises(ValueError, match="break 1 lies after 4 bases"):
        draw.structure_svg(pair, "((((&))))")
    with pytest.raises(ValueError, match="one or two strands"):
        draw.structure_svg(three)

    # helixfold writes the same drawings.
    out = tmp_path / "hairpin.svg"
    subprocess.run([program("helixfold"), "draw", "--svg", str(out)], input="GGGGAAAACCCC\n",
                   text=True, check=True, capture_output=True)
    title = f"1: MFE {helixkit.mfe('GGGGAAAACCCC').energy:.2f} kcal/mol"
    assert out.read_text() == draw.structure_svg("GGGGAAAACCCC", title=title)

def test_design_keeps_its_rules_and_refuses_bad_input():
    d = helixkit.design(6, 10, gc=(0.4, 0.6), max_run=3, keep=["CTCTCTATGA"],
                        max_hairpin=-1.5, max_offtarget=-6.0, threads=2)
    assert d.all_met and d.ended == "met" and len(d.words) == 6
    assert d.words[0].word == "CTCTCTATGA" and d.words[0].kept
    # The same set as helixfold design prints, and every figure the library's own.
    out = subprocess.run([program("helixfold"), "design", "-n", "6", "-l", "10", "--gc", "0.4:0.6",
                          "--max-run", "3", "--max-hairpin", "-1.5", "--max-offtarget", "-6",
                          "--format", "words"], capture_output=True, text=True, check=False)
    assert out.returncode == 0, out.stderr
    plain = helixkit.design(6, 10, gc=(0.4, 0.6), max_run=3, max_hairpin=-1.5, max_offtarget=-6.0)
    assert out.stdout.split()[2:] == [w.word for w in plain.words]
    for w in plain.words:
        assert w.hairpin_word == helixkit.mfe(w.word).energy
        assert w.homodimer_complement == helixkit.mfe(w.complement, w.complement).energy
    for kwargs, expected in [
        (dict(alphabet="ACGX"), "alphabet"),
        (dict(gc=(0.7, 0.3)), "gc"),
        (dict(gc=0.5), "gc"),
        (dict(keep=["ACGT"]), "keep"),
        (dict(forbid=["AXA"]), "forbid"),
        (dict(combinations="word-word,other"), "other"),
        (dict(threads=-1), "threads"),
    ]:
        with pytest.raises(ValueError, match=expected):
            helixkit.design(4, 10, **kwargs)
    with pytest.raises(ValueError, match="length"):
        helixkit.design(4, 3)
    with pytest.raises(ValueError, match="count"):
        helixkit.design(0, 10)
    # A structure without a pair has no melting temperature: None, never -273.15.
    assert helixkit.melting_temperature_of_structure("GCAT", "ATGC", "....&....") is None


FIRST_CALLS_AT_ONCE = """
import sys, threading
sys.path.insert(0, sys.argv[1])
import helixkit
barrier = threading.Barrier(8)
def first_call(k):
    barrier.wait()
    if k % 2:
        helixkit.crosstalk(["GGTCAGAACTGA", "GACAATCGACAG"])
    else:
        helixkit.ensemble("GGTCAGAACTGA", "TCAGTTCTGACC", probabilities=True)
threads = [threading.Thread(target=first_call, args=(k,)) for k in range(8)]
for t in threads: t.start()
for t in threads: t.join()
print("done")
"""


def test_first_calls_from_threads_at_once_do_not_deadlock():
    # Threads released together by a barrier make the process's first arrays at the same
    # moment; each run is a fresh interpreter, where nothing was made before.
    package_dir = os.path.dirname(os.path.dirname(helixkit.__file__))
    for _ in range(3):
        done = subprocess.run([sys.executable, "-c", FIRST_CALLS_AT_ONCE, package_dir],
                              capture_output=True, text=True, timeout=60)
        assert done.returncode == 0, done.stderr
        assert done.stdout == "done\n"


def test_reverse_complement():
    for seq, material, expected in [("GGTCAGaactga", "dna", "TCAGTTCTGACC"),
                                    ("ACGU", "dna", "ACGT"), ("ACGT", "RNA", "ACGU")]:
        assert helixkit.reverse_complement(seq, material=material) == expected
    for bad, message in [("ACGX", "Sequence not valid"), ("", "Empty sequence")]:
        with pytest.raises(ValueError) as raised:
            helixkit.reverse_complement(bad)
        assert message in str(raised.value)


def test_crosstalk_example_reads_what_helixfold_reads(tmp_path):
    # The same three words as a word file, a plain list and FASTA (with a comment, blank
    # lines and a word over two lines): the same picture of three words.
    words = ["GGTCAGAACTGA", "GACAATCGACAG", "TTGCGGGTAGTT"]
    layouts = {
        "header.txt": "3 12\n" + "\n".join(words) + "\n",
        "plain.txt": "# words\n\n" + "\n".join(words) + "\n",
        "words.fa": ">a\nGGTCAG\nAACTGA\n>b\n" + words[1] + "\n\n>c\n" + words[2] + "\n",
    }
    example = os.path.join(SOURCE_DIR, "examples", "crosstalk.py")
    package_dir = os.path.dirname(os.path.dirname(helixkit.__file__))
    for name, text in layouts.items():
        source = tmp_path / name
        source.write_text(text)
        target = tmp_path / (name + ".png")
        done = subprocess.run([sys.executable, example, str(source), str(target)],
                              capture_output=True, text=True,
                              env=dict(os.environ, PYTHONPATH=package_dir, MPLBACKEND="Agg"))
        assert done.returncode == 0, done.stderr
        assert done.stdout == f"{target}: the cross-talk of 3 words\n"
        assert target.stat().st_size > 0


def test_subopt_says_when_its_limit_cut_the_list():
    big1, big2 = "GGGAAACCCAAAGGGAAACCC", "GGGTTTCCC"
    with pytest.warns(helixkit.SuboptimalLimitWarning, match="stops at 200 structures"):
        assert len(helixkit.subopt(big1, big2, delta=1000)) == 200
    with pytest.warns(helixkit.SuboptimalLimitWarning, match="limit=400"):
        assert len(helixkit.subopt(big1, big2, delta=1000, limit=400)) == 800
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert helixkit.subopt("GCGC", "GCGC", delta=1000)
    with pytest.raises(ValueError, match="limit must be a whole number"):
        helixkit.subopt(big1, big2, delta=1, limit=0)


def test_wordmosaic_errors_name_the_groups_not_a_file():
    with pytest.raises(ValueError) as raised:
        helixkit.wordmosaic([["A" * 29]] * 40)
    message = str(raised.value)
    assert message.startswith("wordmosaic: the groups given: the strand of a combination")
    assert "words.txt" not in message


def test_tube_of_two_strands_is_the_ensembles_equilibrium():
    a, b = DNA_PAIRS[0]
    t = helixkit.tube([a, b], [1e-6, 2e-6], names=["A", "B"])
    c = helixkit.ensemble(a, b, conc=(1e-6, 2e-6)).concentrations
    assert [x.name for x in t.complexes] == ["A", "B", "A+A", "A+B", "B+B"]
    for name, expected in (("A", c.A), ("B", c.B), ("A+A", c.AA), ("A+B", c.AB), ("B+B", c.BB)):
        assert t.complex(name).concentration == pytest.approx(expected, rel=1e-9, abs=1e-20)
    assert t.mass_balance_error <= 1e-9
    assert t.words == [helixkit.TubeWord(0, 1, t.complex("A+B").concentration / 1e-6)]
    assert sum(f for _, f in t.fractions[1]) == pytest.approx(1, rel=1e-9)
    # One number for every strand, the default names, and the threads do not matter.
    strands = WORDS + [helixkit.reverse_complement(w) for w in WORDS]
    one = helixkit.tube(strands, 1e-7, max_size=2, threads=1)
    assert one == helixkit.tube(strands, [1e-7] * 8, threads=3)
    assert one.complexes[8].name == "1+1" and len(one.complexes) == 8 + 36
    assert [(w.word, w.complement) for w in one.words] == [(k, k + 4) for k in range(4)]


@pytest.mark.parametrize("args, kwargs, message", [
    (("ACGT", [1e-6]), {}, "sequence of strings"),
    ((["ACGT"], [1e-6, 1e-6]), {}, "1 numbers of mol/L"),
    ((["ACGT"], ["1e-6"]), {}, "numbers of mol/L"),
    ((["ACGT"], 0.0), {}, "positive number of mol/L, not 0"),
    ((["ACGT"], -1e-6), {}, "positive number of mol/L"),
    ((["ACGT"], math.nan), {}, "positive number of mol/L, not nan"),
    ((["ACGT"], math.inf), {}, "not inf"),
    ((["ACGT"], 2.0), {}, "at most 1 mol/L"),
    ((["ACGT", ""], 1e-6), {}, "Empty sequence"),
    ((["ACGT", "ACXT"], 1e-6), {}, "Sequence not valid: X found"),
    ((["ACGT", "GGCC"], 1e-6), {"names": ["a", "a"]}, "given twice"),
    ((["ACGT"], 1e-6), {"names": ["a+b"]}, "must not hold '+'"),
    ((["ACGT"], 1e-6), {"names": ["a", "b"]}, "1 strings"),
    ((["ACGT"], 1e-6), {"max_size": 0}, "max_size must be a whole number from 1 to 4"),
    ((["ACGT"], 1e-6), {"max_size": 5}, "from 1 to 4, not 5"),
    ((["ACGT"], 1e-6), {"threads": -1}, "threads"),
    (([], []), {}, "at least one strand"),
])
def test_tube_refuses_bad_input(args, kwargs, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        helixkit.tube(*args, **kwargs)


def test_complex_holds_what_helixfold_prints_for_several_strands():
    strands = ["GGTCAGAAC", "GTTCTGACC", "ACGTTGCA"]
    record = "&".join(strands) + "\n"
    run = lambda *args: json.loads(subprocess.run(
        [program("helixfold"), *args, "--format", "json"], input=record, capture_output=True,
        text=True, check=True).stdout)
    mfe, pf = run("mfe"), run("pf", "--probabilities", "--sample", "3", "--seed", "4")
    got = helixkit.complex(strands, probabilities=True, sample=3, seed=4)
    assert got == helixkit.complex(record.strip(), probabilities=True, sample=3, seed=4)
    assert (mfe["dG"], mfe["structure"], mfe["dH"]) == \
        (got.mfe.energy, got.mfe.structure, got.mfe.enthalpy)
    assert pf["dG"] == round(got.energy, 2)
    assert pf["pairs"] == [[i + 1, j + 1, float(f"{p:.6g}")] for i, j, p in got.pairs]
    assert pf["samples"] == got.samples
    # One strand: its whole ensemble; strands that cannot connect: no structure.
    assert helixkit.complex(["GGGGAAAACCCC"]).energy == helixkit.ensemble("GGGGAAAACCCC").energy
    none = helixkit.complex("AAAA&AAAA&AAAA")
    assert none.mfe is None and none.energy == math.inf


@pytest.mark.parametrize("strands, kwargs, message", [
    ("ACGT&ACGT&ACGT&ACGT&ACGT", {}, "1 to 4 strands, not 5"),
    ([], {}, "1 to 4 strands, not 0"),
    (["ACGT", 7], {}, "strands must be strings"),
    ("ACGT&&ACGT", {}, "strand 2: empty sequence"),
    ("ACGT&ACXT&ACGT", {}, "X found"),
    ("ACGT&ACGT&ACGT", {"sample": -1}, "sample"),
    ("ACGT&ACGT&ACGT", {"seed": -1}, "seed"),
])
def test_complex_refuses_bad_input(strands, kwargs, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        helixkit.complex(strands, **kwargs)
