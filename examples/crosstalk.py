"""Draws the cross-talk heatmap of a word file into a PNG.

    PYTHONPATH=build/python python3 examples/crosstalk.py [WORDS [OUT.png]]

WORDS is a word file as wordenergy reads it ("N L" on the first line, then one word a
line; default examples/words96.txt), OUT.png the picture (default crosstalk.png). Each cell
is the minimum free energy of word i with the Watson-Crick complement of word j at 37 C
(DNA); the diagonal holds the intended duplexes, the rest is cross-talk.
"""

import os
import sys

from helixkit.plot import crosstalk_heatmap

here = os.path.dirname(os.path.abspath(__file__))
source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "words96.txt")
target = sys.argv[2] if len(sys.argv) > 2 else "crosstalk.png"

with open(source) as f:
    tokens = f.read().split()
# The header: the number of words and their length.
count = int(tokens[0])
words = tokens[2:2 + count]
if len(words) != count:
    sys.exit(f"{source}: {len(words)} words, the header says {count}")

fig = crosstalk_heatmap(words)
fig.savefig(target, dpi=150)
print(f"{target}: the cross-talk of {count} words")
