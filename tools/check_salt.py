#!/usr/bin/env python3
"""Checks helixfold's salt corrections against the published formulas, computed here on
their own (docs/salt.md gives the figures of a run):

  tools/check_salt.py build/bin/helixfold [seed]

1. Tm: 200 random duplexes of 10 to 30 bases at four ionic conditions; helixfold tm at the
   conditions against helixfold tm at 1 M Na+ moved by the 1/Tm formulas of Owczarzy et al.
   2004 (sodium) and 2008 (magnesium, with its ratio rule and free Mg2+ after dNTP binding).
2. Folding: perfect duplexes of 12 to 20 bp at 50 mM Na+: the mfe free energy against the 1 M
   one plus (n - 1) stacks' salt term, and the Tm of the fold against tm.
Prints the largest differences; exits 1 when a bound is broken (0.05 degrees for 1, 0.005
kcal/mol and 0.5 degrees for 2).
"""
import math
import random
import subprocess
import sys

CONDITIONS = [  # Na+, Mg2+, dNTP in mol/L
    (0.05, 0.0, 0.0),
    (0.05, 0.002, 0.0),
    (0.01, 0.0125, 0.0),
    (0.05, 0.003, 0.0008),
]


def free_mg(mg, dntp, ka=3e4):
    if dntp <= 0:
        return mg
    b = ka * dntp - ka * mg + 1.0
    return (-b + math.sqrt(b * b + 4.0 * ka * mg)) / (2.0 * ka)


def inverse_shift(fgc, n, na, mg, dntp):
    """1/Tm(ions) - 1/Tm(1 M Na+), in 1/K."""
    m = free_mg(mg, dntp)
    if m <= 0 or (na > 0 and math.sqrt(m) / na < 0.22):
        ln = math.log(na)
        return (4.29 * fgc - 3.95) * 1e-5 * ln + 9.40e-6 * ln ** 2
    a, b, c, d, e, f, g = 3.92e-5, -9.11e-6, 6.26e-5, 1.42e-5, -4.82e-4, 5.25e-4, 8.31e-5
    if na > 0 and math.sqrt(m) / na < 6.0:
        ln = math.log(na)
        a = 3.92e-5 * (0.843 - 0.352 * math.sqrt(na) * ln)
        d = 1.42e-5 * (1.279 - 4.03e-3 * ln - 8.03e-3 * ln ** 2)
        g = 8.31e-5 * (0.486 - 0.258 * ln + 5.25e-3 * ln ** 3)
    lm = math.log(m)
    return a + b * lm + fgc * (c + d * lm) + (e + f * lm + g * lm ** 2) / (2.0 * (n - 1))


def helixfold(program, args, text):
    run = subprocess.run([program] + args, input=text, capture_output=True, text=True,
                         check=True)
    rows = [line.split("\t") for line in run.stdout.splitlines()]
    header = rows[0]
    return [dict(zip(header, row)) for row in rows[1:]]


def ions_args(na, mg, dntp):
    args = ["--na", repr(na)]
    if mg > 0:
        args += ["--mg", repr(mg)]
    if dntp > 0:
        args += ["--dntp", repr(dntp)]
    return args


def complement(s):
    return s[::-1].translate(str.maketrans("ACGT", "TGCA"))


def main():
    program = sys.argv[1]
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    words = ["".join(rng.choice("ACGT") for _ in range(rng.randint(10, 30)))
             for _ in range(200)]
    text = "\n".join(words) + "\n"
    # tm prints four decimals; the formulas run on those of the 1 M Tm.
    at_1m = [float(r["Tm"]) for r in helixfold(program, ["tm"], text)]
    failed = False
    for na, mg, dntp in CONDITIONS:
        got = [float(r["Tm"]) for r in helixfold(program, ["tm"] + ions_args(na, mg, dntp), text)]
        worst = 0.0
        for w, t1, t in zip(words, at_1m, got):
            fgc = sum(c in "GC" for c in w) / len(w)
            expected = 1.0 / (1.0 / (t1 + 273.15) + inverse_shift(fgc, len(w), na, mg, dntp)) - 273.15
            worst = max(worst, abs(t - expected))
        print(f"Tm at Na {na} Mg {mg} dNTP {dntp}: largest difference {worst:.5f} C "
              f"over {len(words)} duplexes")
        failed |= worst > 0.05

    duplexes = ["".join(rng.choice("ACGT") for _ in range(rng.randint(12, 20))) for _ in range(200)]
    pairs = "\n".join(f"{d}&{complement(d)}" for d in duplexes) + "\n"
    one = helixfold(program, ["mfe"], pairs)
    salted = helixfold(program, ["mfe", "--na", "0.05"], pairs)
    tm = helixfold(program, ["tm", "--na", "0.05"], "\n".join(duplexes) + "\n")
    term = round(310.15 * 0.368 * -math.log(0.05) / 10) / 100  # kcal/mol per stack
    dg_worst, tm_worst, perfect = 0.0, 0.0, 0
    for d, r1, r2, rt in zip(duplexes, one, salted, tm):
        full = "(" * len(d) + "&" + ")" * len(d)
        if r1["structure"] != full or r2["structure"] != full:
            continue  # the fold frays or loops: not the perfect duplex
        perfect += 1
        dg_worst = max(dg_worst, abs(float(r2["dG"]) - float(r1["dG"]) - (len(d) - 1) * term))
        tm_worst = max(tm_worst, abs(float(r2["Tm"]) - float(rt["Tm"])))
    print(f"mfe at 50 mM Na: {perfect} of {len(duplexes)} duplexes of 12-20 bp fold perfect; "
          f"dG - dG(1 M) - (n-1) x {term:.2f}: largest {dg_worst:.3f} kcal/mol; "
          f"Tm of the fold - tm: largest {tm_worst:.3f} C")
    failed |= dg_worst > 0.005 or tm_worst > 0.5
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
