#!/usr/bin/env python3
"""Generates a set of DNA words for wordenergy, deterministically from a seed.

Every word has exactly half G/C (length rounded down), no run of four equal bases,
differs from its own reverse complement, and stays at least --distance mismatches
away from every other word and from the reverse complement of every word
(itself included). Words are drawn at random and kept greedily in the order drawn.

Output, on standard output, is a word file: "N L" on the first line, then N lines
of L letters each.

  tools/make_words.py --count 96 --length 12 --seed 96 > examples/words96.txt
"""

import argparse
import random
import sys

COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}


def reverse_complement(word):
    return "".join(COMPLEMENT[b] for b in reversed(word))


def mismatches(a, b):
    return sum(x != y for x, y in zip(a, b))


def acceptable(word, length):
    if sum(b in "GC" for b in word) != length // 2:
        return False
    if any(word[i] == word[i + 1] == word[i + 2] == word[i + 3] for i in range(length - 3)):
        return False
    return word != reverse_complement(word)


def make_words(count, length, distance, seed, max_draws=2_000_000):
    rng = random.Random(seed)
    chosen = []
    # Each kept word blocks itself and its reverse complement.
    blocked = []
    for _ in range(max_draws):
        if len(chosen) == count:
            return chosen
        word = "".join(rng.choice("ACGT") for _ in range(length))
        if not acceptable(word, length):
            continue
        rc = reverse_complement(word)
        if mismatches(word, rc) < distance:
            continue
        if any(mismatches(word, other) < distance for other in blocked):
            continue
        chosen.append(word)
        blocked.append(word)
        blocked.append(rc)
    sys.exit(f"make_words: only {len(chosen)} of {count} words found in {max_draws} draws")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, required=True, help="number of words")
    parser.add_argument("--length", type=int, default=12, help="letters per word")
    parser.add_argument("--distance", type=int, default=5,
                        help="least number of mismatches between any two words and complements")
    parser.add_argument("--seed", type=int, required=True, help="seed of the generator")
    args = parser.parse_args()
    if args.count < 0 or args.length < 4:
        sys.exit("make_words: --count must not be negative and --length must be at least 4")
    words = make_words(args.count, args.length, args.distance, args.seed)
    print(f"{args.count} {args.length}")
    for word in words:
        print(word)


if __name__ == "__main__":
    main()
