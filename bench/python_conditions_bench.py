"""The Python package under changing conditions and on several threads.

    PYTHONPATH=build/python python3 bench/python_conditions_bench.py [--pairs N]

Prints, in microseconds per call: helixkit.mfe on one condition, and alternating between
DNA at 37 and DNA at 55 degrees C (each call another condition); then the time of folding
N random 12 + 24 pairs on 1 thread and on 4 threads (each thread its own share) and the
speed-up. Each figure is the least of several rounds.
"""

import argparse
import random
import time
from concurrent.futures import ThreadPoolExecutor

import helixkit


def random_pairs(count, rng):
    def strand(n):
        return "".join(rng.choice("ACGT") for _ in range(n))

    return [(strand(12), strand(24)) for _ in range(count)]


def least_of(rounds, work):
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pairs", type=int, default=10000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    rng = random.Random(1)
    pairs = random_pairs(args.pairs, rng)
    calls = pairs[:2000]
    # Both conditions loaded once, as a long session would have them.
    helixkit.mfe(*calls[0], temperature=37.0)
    helixkit.mfe(*calls[0], temperature=55.0)

    def one_condition():
        for a, b in calls:
            helixkit.mfe(a, b, temperature=37.0)

    def alternating():
        for k, (a, b) in enumerate(calls):
            helixkit.mfe(a, b, temperature=37.0 if k % 2 == 0 else 55.0)

    one = least_of(args.rounds, one_condition) / len(calls) * 1e6
    alt = least_of(args.rounds, alternating) / len(calls) * 1e6
    print(f"mfe 12+24, one condition:  {one:8.2f} us/call")
    print(f"mfe 12+24, alternating:    {alt:8.2f} us/call  ({alt / one:.2f}x)")

    def fold(share):
        for a, b in share:
            helixkit.mfe(a, b)

    def on_threads(n):
        shares = [pairs[k::n] for k in range(n)]
        with ThreadPoolExecutor(max_workers=n) as pool:
            list(pool.map(fold, shares))

    t1 = least_of(args.rounds, lambda: on_threads(1))
    t4 = least_of(args.rounds, lambda: on_threads(4))
    print(f"{len(pairs)} pairs on 1 thread:  {t1:8.3f} s")
    print(f"{len(pairs)} pairs on 4 threads: {t4:8.3f} s  ({t1 / t4:.2f}x faster)")


if __name__ == "__main__":
    main()
