"""The package against the library's C++ results, its refusals and its heatmap."""

import io
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import helixkit
from helixkit import _core
from helixkit.plot import crosstalk_heatmap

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
            tm = helixkit.melting_temperature_of_structure(a, b, s, 1e-6, 2e-6, 0.5, **kw)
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
        (lambda: helixkit.melting_temperature("GCATGC", salt=1e-300), "sodium must be from"),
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
