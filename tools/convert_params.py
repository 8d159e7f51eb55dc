#!/usr/bin/env python3
"""Converts published nearest-neighbour parameter files (.par, version 2.0 layout) into
the parameter files that Helixkit reads, and writes the configuration file naming them.

    tools/convert_params.py --rna rna_turner1999.par --rna-misc rna_turner2004.par \
        --dna dna_mathews2004.par --out Helixkit/params

The RNA set takes its free energies and enthalpies from --rna, the enthalpies of the
intermolecular initiation and of the terminal AU penalty from the Misc line of
--rna-misc, and the hairpin terms that the .par layout does not model from the
publication. The DNA set takes --dna, with the Watson-Crick stacks, the initiation and
the terminal AT penalty of SantaLucia & Hicks (2004). Every table is checked before it
is written (loop symmetries, known entries, tetraloop bonuses); a failed check stops
the conversion. Helixkit/params/SOURCES.md documents every value taken and overridden.
"""

import argparse
import os
import re
import sys

INF = None  # an impossible entry; written as "."

# .par pair types 1..7 and base columns 0..4 (N A C G U).
PAR_PAIRS = {"CG": 1, "GC": 2, "GU": 3, "UG": 4, "AU": 5, "UA": 6}
BASES = "ACGU"  # Helixkit base codes 0..3
# Helixkit's pair list of the internal-loop files: AU, CG, GC, UA, GU, UG.
PAIR_LIST = [(0, 3), (1, 2), (2, 1), (3, 0), (2, 3), (3, 2)]


def pt(x, y):
    """The .par pair type of the pair of base codes x (5') and y (3'); 0 if none."""
    return PAR_PAIRS.get(BASES[x] + BASES[y], 0)


def fail(message):
    sys.exit("convert_params: " + message)


# ---- reading a .par file ----


def read_par(path):
    """Returns {section name: list of data lines, each a list of tokens}."""
    sections = {}
    current = None
    with open(path) as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("#"):
                name = line[1:].strip()
                current = None if name.startswith("#") or name == "END" else name
                if current is not None:
                    sections[current] = []
                continue
            # Comments stand on one line; an unterminated one runs to the end of the line.
            line = re.sub(r"/\*.*?\*/", " ", line)
            if "/*" in line:
                line = line[: line.index("/*")]
            tokens = line.split()
            if current is not None and tokens:
                sections[current].append(tokens)
    return sections


def number(token):
    if token == "INF":
        return INF
    return int(token)


def values(sections, name, count, path):
    """The numbers of a section in file order; exactly count of them."""
    if name not in sections:
        fail(f"{path}: no section {name}")
    flat = [number(t) for line in sections[name] for t in line]
    if len(flat) != count:
        fail(f"{path}: section {name} holds {len(flat)} values, {count} expected")
    return flat


def reshape(flat, dims):
    """Nested lists of the given dimensions, filled in row-major order."""
    if len(dims) == 1:
        return list(flat)
    step = len(flat) // dims[0]
    return [reshape(flat[k * step:(k + 1) * step], dims[1:]) for k in range(dims[0])]


class ParSet:
    """The tables of one .par file, free energies (suffix "") or enthalpies ("_enthalpies")."""

    def __init__(self, path, suffix):
        s = read_par(path)
        self.path = path
        v = lambda name, count: values(s, name + suffix, count, path)
        self.stack = reshape(v("stack", 49), [7, 7])
        self.mismatch_hairpin = reshape(v("mismatch_hairpin", 175), [7, 5, 5])
        self.mismatch_internal = reshape(v("mismatch_internal", 175), [7, 5, 5])
        self.dangle5 = reshape(v("dangle5", 35), [7, 5])
        self.dangle3 = reshape(v("dangle3", 35), [7, 5])
        self.int11 = reshape(v("int11", 7 * 7 * 25), [7, 7, 5, 5])
        self.int21 = reshape(v("int21", 7 * 7 * 125), [7, 7, 5, 5, 5])
        n22 = sum(len(line) for line in s["int22" + suffix])
        if n22 == 6 * 6 * 256:
            self.int22 = reshape(v("int22", n22), [6, 6, 4, 4, 4, 4])
        else:
            fail(f"{path}: int22{suffix} holds {n22} values, {6 * 6 * 256} expected")
        self.hairpin = v("hairpin", 31)
        self.bulge = v("bulge", 31)
        self.internal = v("internal", 31)
        # The pairs "energy enthalpy" of the unsuffixed sections.
        self.ninio = [number(t) for line in s["NINIO"] for t in line]
        self.ml = [number(t) for line in s["ML_params"] for t in line]
        self.misc = [t for line in s["Misc"] for t in line]
        self.tetraloops = [(line[0], number(line[1]), number(line[2])) for line in
                           s.get("Tetraloops", [])]
        self.triloops = [(line[0], number(line[1]), number(line[2])) for line in
                         s.get("Triloops", [])]


# ---- Helixkit tables ----


def all_indices(n):
    if n == 0:
        yield ()
        return
    for head in range(4):
        for rest in all_indices(n - 1):
            yield (head,) + rest


class Tables:
    """One Helixkit table set, indexed by base codes (A 0, C 1, G 2, U 3)."""

    def __init__(self, par):
        P = par
        self.stack = {}
        self.tstackh = {}
        self.tstacki = {}
        for i, j, k, l in all_indices(4):
            # The pair i-j on the pair k-l (k = i+1, l = j-1); .par reads the inner pair from l.
            outer, inner = pt(i, j), pt(l, k)
            self.stack[i, j, k, l] = P.stack[outer - 1][inner - 1] if outer and inner else INF
            self.tstackh[i, j, k, l] = (P.mismatch_hairpin[outer - 1][k + 1][l + 1]
                                        if outer else INF)
            self.tstacki[i, j, k, l] = (P.mismatch_internal[outer - 1][k + 1][l + 1]
                                        if outer else INF)
        self.dangle_top = {}
        self.dangle_bot = {}
        for a, b, d in all_indices(3):
            # a is the base next to the dangling base d (dangle_top) or its partner (dangle_bot);
            # either way the pair read by .par is (b, a).
            p = pt(b, a)
            self.dangle_top[a, b, d] = P.dangle3[p - 1][d + 1] if p else INF
            self.dangle_bot[a, b, d] = P.dangle5[p - 1][d + 1] if p else INF
        self.int11 = {}
        for i, j, x, y, p, q in all_indices(6):
            o, n = pt(i, j), pt(q, p)
            self.int11[i, j, x, y, p, q] = (P.int11[o - 1][n - 1][x + 1][y + 1]
                                            if o and n else INF)
        self.int21 = {}
        for i, j, x, y, p, q, z in all_indices(7):
            o, n = pt(i, j), pt(q, p)
            # x = i+1, y = j-1, z = q+1; .par orders them i+1, q+1, j-1.
            self.int21[i, j, x, y, p, q, z] = (P.int21[o - 1][n - 1][x + 1][z + 1][y + 1]
                                               if o and n else INF)
        self.int22 = {}
        for i, j, a, b, p, q, u, v in all_indices(8):
            o, n = pt(i, j), pt(q, p)
            # a = i+1, b = j-1, u = p-1, v = q+1; .par orders them i+1, p-1, q+1, j-1.
            self.int22[i, j, a, b, p, q, u, v] = (P.int22[o - 1][n - 1][a][u][v][b]
                                                  if o and n else INF)
        self.hairpin = list(P.hairpin)
        self.bulge = list(P.bulge)
        self.internal = list(P.internal)
        self.tloops = []
        self.triloops = []
        self.misc = {}


# ---- checks ----


def check(condition, message):
    if not condition:
        fail("check failed: " + message)


def check_symmetry(t, label):
    for i, j, k, l in all_indices(4):
        check(t.stack[i, j, k, l] == t.stack[l, k, j, i], f"{label} stack[{i}][{j}][{k}][{l}]")
    for i, j, x, y, p, q in all_indices(6):
        check(t.int11[i, j, x, y, p, q] == t.int11[q, p, y, x, j, i],
              f"{label} int11[{i}][{j}][{x}][{y}][{p}][{q}]")
    for i, j, a, b, p, q, u, v in all_indices(8):
        check(t.int22[i, j, a, b, p, q, u, v] == t.int22[q, p, v, u, j, i, b, a],
              f"{label} int22[{i}][{j}][{a}][{b}][{p}][{q}][{u}][{v}]")


def code(text):
    return [BASES.index(c) for c in text]


def tloop_bonuses(g_tables, h_tables, loops, label, check_range):
    """Bonus = the whole hairpin's value minus the ordinary energy Helixkit gives the loop:
    the size penalty plus, for four or more bases, the hairpin mismatch of its closing
    pair, or, for three, the terminal AU penalty of the closing pair."""
    g_out, h_out = [], []
    for text, dg, dh in loops:
        c = code(text)
        size = len(c) - 2
        bonuses = []
        for t, total in ((g_tables, dg), (h_tables, dh)):
            if size == 3:
                au = 0 if (c[0], c[-1]) in ((1, 2), (2, 1)) else t.misc["terminal_au"]
                ordinary = t.hairpin[3] + au
            else:
                ordinary = t.hairpin[size] + t.tstackh[c[0], c[-1], c[1], c[-2]]
            bonuses.append(total - ordinary)
        bg, bh = bonuses
        if check_range:
            check(bg % 10 == 0 and -300 <= bg <= 0, f"{label} special hairpin {text} bonus {bg}")
        g_out.append((text, bg))
        h_out.append((text, bh))
    return g_out, h_out


def entropic_where_missing(g, h, label, overrides):
    """An enthalpy the source lacks (INF) beside a finite free energy would make the scaled
    free energy meaningless; such an entry is taken as purely entropic (enthalpy 0)."""
    for name in ("stack", "tstackh", "tstacki", "dangle_top", "dangle_bot", "int11", "int21",
                 "int22"):
        gt, ht = getattr(g, name), getattr(h, name)
        for key in gt:
            if gt[key] is not INF and ht[key] is INF:
                ht[key] = 0
                overrides.append(f"{label} {name}{list(key)}: enthalpy missing, taken as 0")
    for name in ("hairpin", "bulge", "internal"):
        gt, ht = getattr(g, name), getattr(h, name)
        for size in range(31):
            if gt[size] is not INF and ht[size] is INF:
                ht[size] = 0
                overrides.append(f"{label} {name} size {size}: enthalpy missing, taken as 0")


# ---- the two sets ----


def kcal(x):
    """kcal/mol (as published) to hundredths."""
    return int(round(x * 100))


def rna_set(path_1999, path_2004):
    g_par, h_par = ParSet(path_1999, ""), ParSet(path_1999, "_enthalpies")
    g, h = Tables(g_par), Tables(h_par)
    misc_2004 = read_par(path_2004)["Misc"][0]
    duplex_init_dh, terminal_au_dh = int(misc_2004[1]), int(misc_2004[3])
    m = g_par.misc  # DuplexInit dG dH, TerminalAU dG dH, LXC dG dH
    ninio_m, ninio_m_dh, ninio_max = g_par.ninio
    cu, cu_dh, cc, cc_dh, ci, ci_dh = g_par.ml
    g.misc = dict(param_greater30=float(m[4]), asym_max=ninio_max, asym=[ninio_m] * 4,
                  multi=(cc, cu, ci), terminal_au=int(m[2]), ggg=kcal(-2.2),
                  c1=kcal(0.3), c2=kcal(1.6), c3=kcal(1.4), init=int(m[0]), gail=1)
    # The extrapolation beyond 30 bases is entropic, as the source's LXC enthalpy (0) says.
    h.misc = dict(param_greater30=float(m[5]), asym_max=0, asym=[ninio_m_dh] * 4,
                  multi=(cc_dh, cu_dh, ci_dh), terminal_au=terminal_au_dh, ggg=0, c1=0, c2=0,
                  c3=0, init=duplex_init_dh, gail=1)
    overrides = []
    entropic_where_missing(g, h, "RNA", overrides)
    g.tloops, h.tloops = tloop_bonuses(g, h, g_par.tetraloops, "RNA", True)
    g.triloops, h.triloops = tloop_bonuses(g, h, g_par.triloops, "RNA", False)
    # Known entries: 5'CG3'/3'GC5' -2.4 and 5'CC3'/3'GG5' -3.3.
    check(g.stack[1, 2, 2, 1] == -240, "RNA stack CG/GC")
    check(g.stack[1, 2, 1, 2] == -330, "RNA stack CC/GG")
    return g, h, overrides


# SantaLucia & Hicks (2004): 5'XY3'/3'X'Y'5', dH kcal/mol, dG37 kcal/mol.
SANTALUCIA_2004 = {
    "AA": (-7.6, -1.00), "AT": (-7.2, -0.88), "TA": (-7.2, -0.58), "CA": (-8.5, -1.45),
    "GT": (-8.4, -1.44), "CT": (-7.8, -1.28), "GA": (-8.2, -1.30), "CG": (-10.6, -2.17),
    "GC": (-9.8, -2.24), "GG": (-8.0, -1.84),
}
SANTALUCIA_INIT = (0.2, 1.96)
SANTALUCIA_TERMINAL_AT = (2.2, 0.05)


def dna_set(path):
    g_par, h_par = ParSet(path, ""), ParSet(path, "_enthalpies")
    g, h = Tables(g_par), Tables(h_par)
    comp = {0: 3, 1: 2, 2: 1, 3: 0}
    overrides = []
    for step, (dh, dg) in SANTALUCIA_2004.items():
        x, y = code(step.replace("T", "U"))
        # The same step read from either strand.
        for key in ((x, comp[x], y, comp[y]), (comp[y], y, comp[x], x)):
            g.stack[key] = kcal(dg)
            h.stack[key] = kcal(dh)
    ninio_m, ninio_m_dh, ninio_max = g_par.ninio
    cu, cu_dh, cc, cc_dh, ci, ci_dh = g_par.ml
    g.misc = dict(param_greater30=107.856, asym_max=ninio_max, asym=[ninio_m] * 4,
                  multi=(cc, cu, ci), terminal_au=kcal(SANTALUCIA_TERMINAL_AT[1]), ggg=0, c1=0,
                  c2=0, c3=0, init=kcal(SANTALUCIA_INIT[1]), gail=1)
    h.misc = dict(param_greater30=0, asym_max=0, asym=[ninio_m_dh] * 4,
                  multi=(cc_dh, cu_dh, ci_dh), terminal_au=kcal(SANTALUCIA_TERMINAL_AT[0]),
                  ggg=0, c1=0, c2=0, c3=0, init=kcal(SANTALUCIA_INIT[0]), gail=1)
    entropic_where_missing(g, h, "DNA", overrides)
    # The source's stack enthalpies differ for the two readings of one step (5'AG3'/3'TT5'
    # read from either strand); Helixkit takes the mean, so that a step has one value.
    for t, label in ((g, "free energy"), (h, "enthalpy")):
        for key in list(t.stack):
            i, j, k, l = key
            other = (l, k, j, i)
            a, b = t.stack[key], t.stack[other]
            if a != b and a is not INF and b is not INF:
                mean = (a + b) // 2 if (a + b) % 2 == 0 else fail(f"odd mean at {key}")
                t.stack[key] = t.stack[other] = mean
                overrides.append(f"DNA {label} stack{list(key)} and stack{list(other)}: "
                                 f"{a} and {b} -> mean {mean}")
    check(not g_par.tetraloops and not g_par.triloops, "DNA source has no special hairpins")
    check(g.stack[2, 1, 2, 1] == -184 and g.stack[1, 2, 1, 2] == -184, "DNA stack GG/CC")
    return g, h, overrides


# ---- writing Helixkit files ----


def fmt(v):
    if v is INF:
        return "."
    return f"{v / 100:.2f}"


def row(vals):
    return " ".join(f"{fmt(v):>7}" for v in vals)


def header(title, source, layout):
    lines = [f"# {title}", f"# Converted by tools/convert_params.py from {source};",
             "# see SOURCES.md. Values in kcal/mol, \".\" = no parameter (impossible)."]
    lines += ["# " + l for l in layout]
    return "\n".join(lines) + "\n"


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def stack_file(table, title, source):
    out = [header(title, source, [
        "16 data lines of 16 values: [i][j][i+1][j-1] for the pair i-j;",
        "line = 4 * base(i) + base(i+1), column = 4 * base(j) + base(j-1), bases A C G U."])]
    for r in range(16):
        if r % 4 == 0:
            out.append(f"# i = {BASES[r // 4]}; columns j = A A A A C C C C G G G G U U U U,"
                       " j-1 = A C G U ...\n")
        out.append(row(table[r // 4, c // 4, r % 4, c % 4] for c in range(16)) + "\n")
    return "".join(out)


def loop_file(t, title, source):
    out = [header(title, source, ["size, then internal loop, bulge and hairpin initiation."])]
    for size in range(31):
        out.append(f"{size:>3} {row([t.internal[size], t.bulge[size], t.hairpin[size]])}\n")
    return "".join(out)


def tloop_file(loops, title, source, what):
    out = [header(title, source, [f"loop text (closing pair included), then its {what}."])]
    for text, bonus in loops:
        out.append(f"{text} {fmt(bonus):>7}\n")
    return "".join(out)


def dangle_file(t, title, source):
    out = [header(title, source, [
        "8 data lines of 16 values. Lines 0-3: a base dangling 3' of a pair,",
        "[base next to it][its partner][dangling base]; lines 4-7: a base dangling 5',",
        "[partner][base next to it][dangling base]. Column = 4 * second index + third."])]
    out.append("# dangling 3'\n")
    for r in range(4):
        out.append(row(t.dangle_top[r, c // 4, c % 4] for c in range(16)) + "\n")
    out.append("# dangling 5'\n")
    for r in range(4):
        out.append(row(t.dangle_bot[r, c // 4, c % 4] for c in range(16)) + "\n")
    return "".join(out)


def pair_name(k):
    return BASES[PAIR_LIST[k][0]] + BASES[PAIR_LIST[k][1]]


def int11_file(t, title, source):
    out = [header(title, source, [
        "24 data lines of 24 values; pairs in the order AU CG GC UA GU UG.",
        "line = 4 * outer pair i-j + base i+1; column = 4 * inner pair ip-jp + base j-1."])]
    for r in range(24):
        g, x = divmod(r, 4)
        if x == 0:
            out.append(f"# outer pair {pair_name(g)}\n")
        i, j = PAIR_LIST[g]
        cells = []
        for c in range(24):
            b, y = divmod(c, 4)
            p, q = PAIR_LIST[b]
            cells.append(t.int11[i, j, x, y, p, q])
        out.append(row(cells) + "\n")
    return "".join(out)


def int21_file(t, title, source):
    out = [header(title, source, [
        "96 data lines of 24 values; pairs in the order AU CG GC UA GU UG. One unpaired",
        "base i+1 on one side, two (jp+1, j-1) on the other. line = 16 * outer pair i-j",
        "+ 4 * base jp+1 + base i+1; column = 4 * inner pair ip-jp + base j-1."])]
    for r in range(96):
        g, z, x = r // 16, (r // 4) % 4, r % 4
        if x == 0:
            out.append(f"# outer pair {pair_name(g)}, jp+1 = {BASES[z]}\n")
        i, j = PAIR_LIST[g]
        cells = []
        for c in range(24):
            b, y = divmod(c, 4)
            p, q = PAIR_LIST[b]
            cells.append(t.int21[i, j, x, y, p, q, z])
        out.append(row(cells) + "\n")
    return "".join(out)


def int22_file(t, title, source):
    out = [header(title, source, [
        "576 data lines of 16 values; pairs in the order AU CG GC UA GU UG.",
        "line = 96 * outer pair i-j + 16 * inner pair ip-jp + 4 * base i+1 + base j-1;",
        "column = 4 * base ip-1 + base jp+1."])]
    for r in range(576):
        g, b, x, y = r // 96, (r // 16) % 6, (r // 4) % 4, r % 4
        if r % 16 == 0:
            out.append(f"# outer pair {pair_name(g)}, inner pair {pair_name(b)}\n")
        i, j = PAIR_LIST[g]
        p, q = PAIR_LIST[b]
        out.append(row(t.int22[i, j, x, y, p, q, c // 4, c % 4] for c in range(16)) + "\n")
    return "".join(out)


def miscloop_file(m, title, source):
    out = [header(title, source, ["twelve data lines, in this order:"])]
    lines = [
        ("coefficient of the extrapolation beyond 30 bases, hundredths of kcal/mol per"
         " ln(size/30)", f"{m['param_greater30']:g}"),
        ("cap of the internal-loop asymmetry penalty", fmt(m["asym_max"])),
        ("asymmetry penalty per base of size difference (four entries)", row(m["asym"])),
        ("multi-loop: offset, per unpaired base, per branch", row(m["multi"])),
        ("multi-loop terms of the evaluation (not used)", row(m["multi"])),
        ("terminal AU (and GU) penalty", fmt(m["terminal_au"])),
        ("GGG hairpin term", fmt(m["ggg"])),
        ("all-C hairpin: per base (c1)", fmt(m["c1"])),
        ("all-C hairpin: constant (c2)", fmt(m["c2"])),
        ("all-C hairpin of three bases (c3)", fmt(m["c3"])),
        ("intermolecular initiation", fmt(m["init"])),
        ("Gail rule for 1 x n internal loops (1 on, 0 off)", str(m["gail"])),
    ]
    for comment, value in lines:
        out.append(f"# {comment}\n{value}\n")
    return "".join(out)


KINDS = ["stack", "loop", "triloop", "tloop", "tstackh", "tstacki", "int11", "int21", "int22",
         "miscloop", "dangle"]


def write_set(outdir, prefix, g, h, source, label):
    for suffix, t, what in ((".dg", g, "free energy at 37 C"), (".dh", h, "enthalpy")):
        title = lambda kind: f"Helixkit {label} {kind} parameters: {what}"
        name = lambda kind: os.path.join(outdir, f"{prefix}_{kind}{suffix}")
        write(name("stack"), stack_file(t.stack, title("stacked pair"), source))
        write(name("tstackh"), stack_file(t.tstackh, title("hairpin terminal mismatch"), source))
        write(name("tstacki"), stack_file(t.tstacki, title("internal-loop terminal mismatch"),
                                          source))
        write(name("loop"), loop_file(t, title("loop initiation"), source))
        bonus = "bonus" if t is g else "enthalpy bonus"
        write(name("triloop"), tloop_file(t.triloops, title("triloop"), source, bonus))
        write(name("tloop"), tloop_file(t.tloops, title("tetraloop"), source, bonus))
        write(name("dangle"), dangle_file(t, title("dangling end"), source))
        write(name("int11"), int11_file(t, title("1x1 internal loop"), source))
        write(name("int21"), int21_file(t, title("1x2 internal loop"), source))
        write(name("int22"), int22_file(t, title("2x2 internal loop"), source))
        write(name("miscloop"), miscloop_file(t.misc, title("miscellaneous loop"), source))


def write_configuration(outdir):
    out = ["# Helixkit configuration: the parameter files, by key. All files lie in the",
           "# directory of this file. Written by tools/convert_params.py; see SOURCES.md.",
           "# The RNA set has one free-energy set (Turner 1999) for both the V31 keys (37 C)",
           "# and the V23 keys (other temperatures, scaled with the enthalpies).", "",
           "# Ignored: the parameter files are always taken from this file's directory.",
           "STD_DIR = ./", "", "[RNA]"]
    for kind in KINDS:
        for key in ("ENERGY37_V31", "ENERGY37_V23"):
            out.append(f"RNA_{kind.upper()}_{key} = rna_{kind}.dg")
        out.append(f"RNA_{kind.upper()}_ENTHALPY = rna_{kind}.dh")
    out += ["", "[DNA]"]
    for kind in KINDS:
        out.append(f"DNA_{kind.upper()}_ENERGY37 = dna_{kind}.dg")
        out.append(f"DNA_{kind.upper()}_ENTHALPY = dna_{kind}.dh")
    write(os.path.join(outdir, "helixkit.conf"), "\n".join(out) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rna", required=True, help="RNA .par file (Turner 1999)")
    ap.add_argument("--rna-misc", required=True, help="RNA .par file (Turner 2004), Misc line")
    ap.add_argument("--dna", required=True, help="DNA .par file (Mathews 2004)")
    ap.add_argument("--out", required=True, help="output directory")
    a = ap.parse_args()

    rna_g, rna_h, rna_over = rna_set(a.rna, a.rna_misc)
    dna_g, dna_h, dna_over = dna_set(a.dna)
    for label, g, h in (("RNA", rna_g, rna_h), ("DNA", dna_g, dna_h)):
        check_symmetry(g, label + " free energy")
        check_symmetry(h, label + " enthalpy")
    os.makedirs(a.out, exist_ok=True)
    write_set(a.out, "rna", rna_g, rna_h, os.path.basename(a.rna), "RNA")
    write_set(a.out, "dna", dna_g, dna_h, os.path.basename(a.dna), "DNA")
    write_configuration(a.out)
    for line in rna_over + dna_over:
        print("override:", line)


if __name__ == "__main__":
    main()
