#!/usr/bin/env python3
"""Merges the parts of a split wordenergy run into the output of one run.

    merge_shards.py PART_1 PART_2 ... PART_N > OUTPUT

The parts are the outputs of the same wordenergy command with -shard 1/N, 2/N, ... N/N,
given in that order. They are concatenated; the parts of a -tj screen each end with their
own count line, and those are summed into the one count line that the whole run prints.
Parts that do not fit together (a count line in some parts only, or count lines of other
files or thresholds) are refused with exit status 1, and nothing is written.
"""
import re
import sys

# The count line that ends a -tj output: two newlines, "FILE:#(dG(x|-x,y,z) < X) = ",
# the count, "." and two newlines.
COUNT_LINE = re.compile(rb"\n\n([^\n]*:#\(dG\(x\|-x,y,z\) < [^\n]*\) = )(\d+)\.\n\n\Z")
# The count line holds the word file's name; a path is never longer than this.
TAIL = 16384
BLOCK = 1 << 20


def fail(message):
    sys.stderr.write("merge_shards: " + message + "\n")
    sys.exit(1)


def inspect(path):
    """The length of the part before its count line, the count line's text up to the count
    (None without one) and the count."""
    try:
        with open(path, "rb") as part:
            part.seek(0, 2)
            size = part.tell()
            part.seek(max(0, size - TAIL))
            tail = part.read()
    except OSError as error:
        fail("cannot read %s: %s" % (path, error.strerror))
    match = COUNT_LINE.search(tail)
    if match is None:
        return size, None, 0
    return size - len(tail) + match.start(), match.group(1), int(match.group(2))


def main(paths):
    if not paths:
        sys.stderr.write("Usage: merge_shards.py PART_1 ... PART_N > OUTPUT\n")
        sys.exit(2)
    parts = [(path,) + inspect(path) for path in paths]
    heads = {head for _, _, head, _ in parts}
    if len(heads) > 1:
        if None in heads:
            with_count = next(p for p, _, head, _ in parts if head is not None)
            without = next(p for p, _, head, _ in parts if head is None)
            fail("%s ends with a count line and %s does not: not the parts of one run"
                 % (with_count, without))
        fail("the parts end with count lines of different word files or thresholds: "
             "not the parts of one run")
    out = sys.stdout.buffer
    try:
        for path, body, _, _ in parts:
            with open(path, "rb") as part:
                left = body
                while left > 0:
                    block = part.read(min(BLOCK, left))
                    if not block:
                        fail("%s became shorter while it was read" % path)
                    out.write(block)
                    left -= len(block)
        head = parts[0][2]
        if head is not None:
            total = sum(count for _, _, _, count in parts)
            out.write(b"\n\n" + head + str(total).encode() + b".\n\n")
        out.flush()
    except OSError as error:
        fail("cannot write the merged output: %s" % error.strerror)


if __name__ == "__main__":
    main(sys.argv[1:])
