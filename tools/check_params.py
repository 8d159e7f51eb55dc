#!/usr/bin/env python3
"""Checks the committed parameter files against the source .par files, entry by entry.

    tools/check_params.py [thermo-data directory] [Helixkit/params directory]

Independently of tools/convert_params.py it reads the .par files by their own layout
(pair types CG GC GU UG AU UA, base columns N A C G U), reads the committed files by the
positional layouts of Helixkit's readers (with the same number conversion), and compares
every entry of every table at the index the loop code reads. Documented overrides (see
SOURCES.md) are allowed: an enthalpy the source lacks written as 0, the DNA Watson-Crick
stacks of SantaLucia & Hicks (2004) and the mean of the one asymmetric DNA stack
enthalpy. It also checks that every tetraloop hairpin (size penalty + mismatch + bonus)
adds up to the source's whole-hairpin value. Exit status 1 on any difference.
"""
import itertools
import re
import sys

D = 'thermo-data/'
P = 'Helixkit/params/'
INF = 1600000
B = 'ACGU'
PT = {'CG': 1, 'GC': 2, 'GU': 3, 'UG': 4, 'AU': 5, 'UA': 6}
PL = [(0, 3), (1, 2), (2, 1), (3, 0), (2, 3), (3, 2)]


def pt(x, y):
    return PT.get(B[x] + B[y], 0)


def par(path):
    """{section: its tokens in file order}; comments removed (an unclosed one ends with
    its line)."""
    sec, cur = {}, None
    for raw in open(path):
        line = raw.rstrip('\n')
        if line.startswith('#'):
            cur = line[1:].strip()
            sec[cur] = []
            continue
        line = re.sub(r'/\*.*?\*/', ' ', line)
        if '/*' in line:
            line = line[:line.index('/*')]
        if cur is not None:
            sec[cur].extend(INF if t == 'INF' else t for t in line.split())
    return sec


def nums(sec, name):
    return [v if v == INF else int(float(v)) for v in sec[name]]


def a2i(tok):
    if tok == '.':
        return INF
    x = float(tok)
    x = x - 0.0001 if x < 0 else x + 0.0001
    return int(x * 100.0)


def data_lines(path):
    out = []
    for raw in open(path):
        line = raw.rstrip('\n')
        if not line or line[0] == '#':
            continue
        out.append(line.split())
    return out


def load_shipped(prefix, ext):
    t = {}
    L = data_lines(P + f'{prefix}_stack.{ext}')
    assert len(L) == 16
    for name in ('stack', 'tstackh', 'tstacki'):
        L = data_lines(P + f'{prefix}_{name}.{ext}')
        assert len(L) == 16 and all(len(l) >= 16 for l in L), name
        d = {}
        for r in range(16):
            for c in range(16):
                d[r // 4, c // 4, r % 4, c % 4] = a2i(L[r][c])
        t[name] = d
    L = data_lines(P + f'{prefix}_dangle.{ext}')
    assert len(L) == 8
    t['dangle_top'], t['dangle_bot'] = {}, {}
    for r in range(8):
        for c in range(16):
            (t['dangle_top'] if r < 4 else t['dangle_bot'])[r % 4, c // 4, c % 4] = a2i(L[r][c])
    L = data_lines(P + f'{prefix}_int11.{ext}')
    assert len(L) == 24
    d = {k: INF for k in itertools.product(range(4), repeat=6)}
    for r in range(24):
        for c in range(24):
            g, x, b, y = r // 4, r % 4, c // 4, c % 4
            d[PL[g][0], PL[g][1], x, y, PL[b][0], PL[b][1]] = a2i(L[r][c])
    t['int11'] = d
    L = data_lines(P + f'{prefix}_int21.{ext}')
    assert len(L) == 96
    d = {k: INF for k in itertools.product(range(4), repeat=7)}
    for r in range(96):
        for c in range(24):
            g, z, x, b, y = r // 16, (r // 4) % 4, r % 4, c // 4, c % 4
            d[PL[g][0], PL[g][1], x, y, PL[b][0], PL[b][1], z] = a2i(L[r][c])
    t['int21'] = d
    L = data_lines(P + f'{prefix}_int22.{ext}')
    assert len(L) == 576
    d = {k: INF for k in itertools.product(range(4), repeat=8)}
    for r in range(576):
        for c in range(16):
            g, b, x, y, u, v = r // 96, (r // 16) % 6, (r // 4) % 4, r % 4, c // 4, c % 4
            d[PL[g][0], PL[g][1], x, y, PL[b][0], PL[b][1], u, v] = a2i(L[r][c])
    t['int22'] = d
    L = data_lines(P + f'{prefix}_loop.{ext}')
    t['internal'], t['bulge'], t['hairpin'] = [0] * 31, [0] * 31, [0] * 31
    for l in L:
        s = int(l[0])
        t['internal'][s], t['bulge'][s], t['hairpin'][s] = a2i(l[1]), a2i(l[2]), a2i(l[3])
    L = data_lines(P + f'{prefix}_miscloop.{ext}')
    assert len(L) == 12
    m = {}
    m['param_greater30'] = float(L[0][0])
    m['asym_max'] = a2i(L[1][0])
    m['asym'] = [a2i(x) for x in L[2][:4]]
    m['multi_offset'], m['multi_free_base'], m['multi_helix'] = [a2i(x) for x in L[3][:3]]
    m['au'] = a2i(L[5][0])
    m['ggg'] = a2i(L[6][0])
    m['c1'], m['c2'], m['c3'] = a2i(L[7][0]), a2i(L[8][0]), a2i(L[9][0])
    m['init'] = a2i(L[10][0])
    m['gail'] = int(L[11][0])
    t['misc'] = m
    t['tloop'] = [(l[0], a2i(l[1])) for l in data_lines(P + f'{prefix}_tloop.{ext}')]
    t['triloop'] = [(l[0], a2i(l[1])) for l in data_lines(P + f'{prefix}_triloop.{ext}')]
    return t


def expected(sec, sfx):
    """Expected Helixkit tables straight from the README's index descriptions."""
    e = {}
    st = nums(sec, 'stack' + sfx)
    mh = nums(sec, 'mismatch_hairpin' + sfx)
    mi = nums(sec, 'mismatch_internal' + sfx)
    d5 = nums(sec, 'dangle5' + sfx)
    d3 = nums(sec, 'dangle3' + sfx)
    i11 = nums(sec, 'int11' + sfx)
    i21 = nums(sec, 'int21' + sfx)
    i22 = nums(sec, 'int22' + sfx)
    assert len(st) == 49 and len(mh) == 175 and len(d5) == 35 and len(i11) == 1225
    assert len(i21) == 6125 and len(i22) == 9216, (len(i21), len(i22))
    e['stack'], e['tstackh'], e['tstacki'] = {}, {}, {}
    for i, j, k, l in itertools.product(range(4), repeat=4):
        o, n = pt(i, j), pt(l, k)
        e['stack'][i, j, k, l] = st[(o - 1) * 7 + n - 1] if o and n else INF
        e['tstackh'][i, j, k, l] = mh[(o - 1) * 25 + (k + 1) * 5 + l + 1] if o else INF
        e['tstacki'][i, j, k, l] = mi[(o - 1) * 25 + (k + 1) * 5 + l + 1] if o else INF
    e['dangle_top'], e['dangle_bot'] = {}, {}
    for x, y, z in itertools.product(range(4), repeat=3):
        # dangle_top[X][Y][Z]: Z 3' of X, partner Y -> pair (Y 5', X 3'), dangle3 of it.
        p = pt(y, x)
        e['dangle_top'][x, y, z] = d3[(p - 1) * 5 + z + 1] if p else INF
        # dangle_bot[X][Y][Z]: Z 5' of Y, partner X -> pair (Y 5', X 3'), dangle5 of it.
        e['dangle_bot'][x, y, z] = d5[(p - 1) * 5 + z + 1] if p else INF
    e['int11'] = {}
    for i, j, x, y, p, q in itertools.product(range(4), repeat=6):
        o, n = pt(i, j), pt(q, p)
        e['int11'][i, j, x, y, p, q] = (i11[(((o - 1) * 7 + n - 1) * 5 + x + 1) * 5 + y + 1]
                                        if o and n else INF)
    e['int21'] = {}
    for i, j, x, y, p, q, z in itertools.product(range(4), repeat=7):
        o, n = pt(i, j), pt(q, p)
        e['int21'][i, j, x, y, p, q, z] = (
            i21[((((o - 1) * 7 + n - 1) * 5 + x + 1) * 5 + z + 1) * 5 + y + 1] if o and n else INF)
    e['int22'] = {}
    for i, j, a, b, p, q, u, v in itertools.product(range(4), repeat=8):
        o, n = pt(i, j), pt(q, p)
        e['int22'][i, j, a, b, p, q, u, v] = (
            i22[(((((o - 1) * 6 + n - 1) * 4 + a) * 4 + u) * 4 + v) * 4 + b] if o and n else INF)
    e['hairpin'] = nums(sec, 'hairpin' + sfx)
    e['bulge'] = nums(sec, 'bulge' + sfx)
    e['internal'] = nums(sec, 'internal' + sfx)
    return e


def compare(label, exp, got, skip):
    bad = 0
    for name in ('stack', 'tstackh', 'tstacki', 'dangle_top', 'dangle_bot', 'int11', 'int21',
                 'int22'):
        for k, v in exp[name].items():
            g = got[name][k]
            if g != v and not skip(name, k, v, g):
                bad += 1
                if bad < 40:
                    print(f'{label} {name}{list(k)}: expected {v}, shipped {g}')
    for name in ('hairpin', 'bulge', 'internal'):
        for s in range(31):
            v, g = exp[name][s], got[name][s]
            if v != g and not skip(name, s, v, g):
                bad += 1
                print(f'{label} {name}[{s}]: expected {v}, shipped {g}')
    print(label, 'mismatches:', bad)
    return bad




def tloops():
    """Every tetraloop hairpin: size-4 penalty + mismatch of its closing pair + bonus must be
    the whole-hairpin value of the source (free energy and enthalpy)."""
    sec = par(D + 'rna_turner1999.par')
    raw = sec['Tetraloops']
    loops = [(raw[k], int(raw[k + 1]), int(raw[k + 2])) for k in range(0, len(raw), 3)]
    bad = 0
    for ext, col in (('dg', 1), ('dh', 2)):
        t = load_shipped('rna', ext)
        if [text for text, _ in t['tloop']] != [lp[0] for lp in loops]:
            print('tetraloops', ext, 'differ from the source list')
            bad += 1
            continue
        for (text, bonus), lp in zip(t['tloop'], loops):
            c = [B.index(ch) for ch in text]
            score = t['tstackh'][c[0], c[5], c[1], c[4]] + t['hairpin'][4] + bonus
            if score != lp[col]:
                bad += 1
                print('tetraloop', ext, text, score, lp[col])
        print('tetraloops', ext, 'checked', len(loops))
    return bad


# SantaLucia & Hicks (2004) Watson-Crick steps 5'XY3', dG37 and dH in hundredths.
UNIFIED = {'AA': (-100, -760), 'AT': (-88, -720), 'TA': (-58, -720), 'CA': (-145, -850),
           'GT': (-144, -840), 'CT': (-128, -780), 'GA': (-130, -820), 'CG': (-217, -1060),
           'GC': (-224, -980), 'GG': (-184, -800)}
COMP = {0: 3, 1: 2, 2: 1, 3: 0}


def unified_stacks():
    g, h = {}, {}
    for step, (dg, dh) in UNIFIED.items():
        x, y = (B.index(ch) for ch in step.replace('T', 'U'))
        for key in ((x, COMP[x], y, COMP[y]), (COMP[y], y, COMP[x], x)):
            g[key], h[key] = dg, dh
    return g, h


def main():
    global D, P
    if len(sys.argv) > 1:
        D = sys.argv[1].rstrip('/') + '/'
    if len(sys.argv) > 2:
        P = sys.argv[2].rstrip('/') + '/'
    unified = dict(zip(('dg', 'dh'), unified_stacks()))
    faults = 0
    for f, pre in (('rna_turner1999.par', 'rna'), ('dna_mathews2004.par', 'dna')):
        sec = par(D + f)
        for sfx, ext in (('', 'dg'), ('_enthalpies', 'dh')):
            exp, got = expected(sec, sfx), load_shipped(pre, ext)

            def allowed(name, k, v, g, ext=ext, pre=pre, exp=exp):
                if ext == 'dh' and v == INF and g == 0:
                    return True  # enthalpy missing in the source: entropic
                if pre == 'dna' and name == 'stack':
                    if k in unified[ext]:
                        return g == unified[ext][k]
                    other = exp['stack'][k[3], k[2], k[1], k[0]]
                    return ext == 'dh' and 2 * g == v + other  # mean of the two readings
                return False
            faults += compare(f'{pre}.{ext}', exp, got, allowed)
    faults += tloops()
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
