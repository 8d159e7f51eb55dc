"""Draws the cross-talk heatmap of a word file into a PNG.

    PYTHONPATH=build/python python3 examples/crosstalk.py [WORDS [OUT.png]]

WORDS holds the words as `helixfold crosstalk` reads them (default examples/words96.txt):
one word a line, or FASTA entries (a >name line, then the word's lines); blank lines and
lines starting with # are skipped; a first line of two numbers (a word file's "N L", as
wordenergy reads it) gives the number of words, which must match. OUT.png is the picture
(default crosstalk.png). Each cell
is the minimum free energy of word i with the Watson-Crick complement of word j at 37 C
(DNA); the diagonal holds the intended duplexes, the rest is cross-talk.
"""

import os
import sys

from helixkit.plot import crosstalk_heatmap


def read_words(path):
    """The words of path, read as helixfold crosstalk reads them."""
    with open(path) as f:
        lines = [line.strip() for line in f]
    lines = [line for line in lines if line and not line.startswith("#")]
    expected = None
    first = lines[0].split() if lines else []
    if len(first) == 2 and all(part.isdigit() for part in first):
        expected = int(first[0])
        lines = lines[1:]
    words = []
    fasta = False  # after a >name line, the lines up to the next one are its word
    for line in lines:
        if line.startswith(">"):
            words.append("")
            fasta = True
        elif fasta:
            words[-1] += line
        else:
            words.append(line)
    if expected is not None and len(words) != expected:
        sys.exit(f"{path}: {len(words)} words, the header says {expected}")
    if not words or any(not word for word in words):
        sys.exit(f"{path}: no words, or a FASTA entry without a word")
    return words


here = os.path.dirname(os.path.abspath(__file__))
source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "words96.txt")
target = sys.argv[2] if len(sys.argv) > 2 else "crosstalk.png"

words = read_words(source)
count = len(words)
fig = crosstalk_heatmap(words)
fig.savefig(target, dpi=150)
print(f"{target}: the cross-talk of {count} words")
