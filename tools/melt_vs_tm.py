#!/usr/bin/env python3
"""The ensemble's melting midpoint (helixfold melt --midpoint) beside the two-state melting
temperatures (helixfold tm, the unified DNA duplex model of 2004, and the Tm column of
helixfold mfe, the two-state Tm of the minimum free energy structure from the shipped set)
for random perfect DNA duplexes, each strand at the same concentration.

    tools/melt_vs_tm.py build/bin/helixfold [--count 200] [--seed 1] [--conc 1e-7]
                        [--shortest 10] [--longest 20]
"""

import argparse
import random
import statistics
import subprocess


def run(program, args, text):
    done = subprocess.run([program] + args, input=text, capture_output=True, text=True,
                          check=True)
    lines = done.stdout.splitlines()
    names = lines[0].split("\t")
    return [dict(zip(names, line.split("\t"))) for line in lines[1:]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("helixfold")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--conc", default="1e-7")
    parser.add_argument("--shortest", type=int, default=10)
    parser.add_argument("--longest", type=int, default=20)
    a = parser.parse_args()
    rng = random.Random(a.seed)
    words = ["".join(rng.choice("ACGT") for _ in range(rng.randint(a.shortest, a.longest)))
             for _ in range(a.count)]
    wcc = [w[::-1].translate(str.maketrans("ACGT", "TGCA")) for w in words]
    pairs = "".join(f"{w}&{c}\n" for w, c in zip(words, wcc))
    melt = run(a.helixfold, ["melt", "--midpoint", "--from", "0", "--to", "100", "--step", "0.5",
                             "--conc", a.conc], pairs)
    tm = run(a.helixfold, ["tm", "--conc", a.conc], "".join(w + "\n" for w in words))
    mfe = run(a.helixfold, ["mfe", "--conc", a.conc], pairs)
    rows = [(float(m["midpoint"]), float(t["Tm"]), float(f["Tm"]), len(w))
            for m, t, f, w in zip(melt, tm, mfe, words)
            if m["midpoint"] != "NA" and f["Tm"] != "NA"]
    print(f"{len(rows)} of {len(words)} duplexes of {a.shortest} to {a.longest} bases melt on the grid "
          f"(0 to 100 degrees, step 0.5), each strand at {a.conc} mol/L")
    for name, k in (("tm (2004 model)", 1), ("mfe Tm (two-state, shipped set)", 2)):
        d = [r[0] - r[k] for r in rows]
        print(f"midpoint - {name}: mean {statistics.mean(d):+.2f}, sd {statistics.stdev(d):.2f},"
              f" median {statistics.median(d):+.2f}, from {min(d):+.2f} to {max(d):+.2f}")


if __name__ == "__main__":
    main()
