#!/usr/bin/env python3
"""Generate lib/vakta/unicode_tables.inc: the Unicode 4.1.0 character data of
the library (combining classes, full compatibility decompositions and full
case folding).

The library's text handling is fixed to Unicode 4.1.0.  The data files read
here come from Debian's `unicode-data` package (/usr/share/unicode), which
carries a newer version of the database; DerivedAge.txt tells which code
points were already assigned in 4.1, and everything newer is left out, so the
output is the 4.1.0 data whatever version the package holds.

Output (C++ included by lib/vakta/unicode.cpp):
  * vakta_ccc_decide(cp): the canonical combining class as a balanced decision
    tree of comparisons over runs of equal class (no table in memory);
  * vakta_fold_decide(cp, out): full case folding (status C and F) as a
    balanced decision tree over runs of equal offset, stride 1 or 2;
  * plexa_decomp_blocks / plexa_decomp_index / plexa_decomp_seq16 /
    plexa_decomp_seq32: the decomposition tables, one bucket per block of 128
    code points at (block * 5) mod 191, without probing.

The generated file is committed; the build never runs this script.
Usage: tools/gen_unicode_tables.py [--ucd DIR] [--output FILE]
"""

import argparse
import bisect
import os
import sys

MAX_AGE = (4, 1)
BUCKETS = 191
BUCKET_MULT = 5
SBASE, LBASE, VBASE, TBASE = 0xAC00, 0x1100, 0x1161, 0x11A7
VCOUNT, TCOUNT = 21, 28
NCOUNT = VCOUNT * TCOUNT
SCOUNT = 11172
# The one folding whose target changed after 4.1: 5.0 added U+0242 as the
# small glottal stop; in 4.1 the capital folded to U+0294.
FOLD_OVERRIDES = {0x0241: [0x0294]}


def data_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def read_ages(ucd):
    ages = []
    for fields in data_lines(os.path.join(ucd, "DerivedAge.txt")):
        lo, _, hi = fields[0].partition("..")
        major, minor = fields[1].split(".")
        ages.append((int(lo, 16), int(hi or lo, 16), (int(major), int(minor))))
    ages.sort()
    return ages


class Age:
    def __init__(self, ranges):
        self.ranges = ranges
        self.starts = [r[0] for r in ranges]

    def known(self, cp):
        """True when cp was assigned in Unicode 4.1 or earlier."""
        i = bisect.bisect_right(self.starts, cp) - 1
        if i < 0:
            return False
        lo, hi, age = self.ranges[i]
        return lo <= cp <= hi and age <= MAX_AGE


def read_unicode_data(ucd, age):
    ccc, decomp = {}, {}
    for fields in data_lines(os.path.join(ucd, "UnicodeData.txt")):
        cp = int(fields[0], 16)
        if not age.known(cp):
            continue
        if int(fields[3]):
            ccc[cp] = int(fields[3])
        mapping = fields[5]
        if mapping:
            if mapping.startswith("<"):
                mapping = mapping.split(">", 1)[1]
            decomp[cp] = [int(x, 16) for x in mapping.split()]
    return ccc, decomp


def read_folding(ucd, age):
    fold, dropped = {}, []
    for fields in data_lines(os.path.join(ucd, "CaseFolding.txt")):
        if fields[1] not in ("C", "F"):
            continue
        cp = int(fields[0], 16)
        if not age.known(cp):
            continue
        target = [int(x, 16) for x in fields[2].split()]
        if cp in FOLD_OVERRIDES:
            target = FOLD_OVERRIDES[cp]
        if not all(age.known(t) for t in target):
            dropped.append(cp)
            continue
        fold[cp] = target
    return fold, dropped


def full_decomposition(cp, decomp, ccc):
    def expand(c):
        s = c - SBASE
        if 0 <= s < SCOUNT:
            out = [LBASE + s // NCOUNT, VBASE + (s % NCOUNT) // TCOUNT]
            if s % TCOUNT:
                out.append(TBASE + s % TCOUNT)
            return out
        if c not in decomp:
            return [c]
        out = []
        for d in decomp[c]:
            out.extend(expand(d))
        return out

    seq = expand(cp)
    # Canonical order: stable sort of every run of non-starters by class.
    i = 0
    while i < len(seq):
        if ccc.get(seq[i], 0) == 0:
            i += 1
            continue
        j = i
        while j < len(seq) and ccc.get(seq[j], 0) != 0:
            j += 1
        seq[i:j] = sorted(seq[i:j], key=lambda c: ccc[c])
        i = j
    return seq


def build_decomp_tables(full):
    """Lay out blocks, index and the two sequence tables."""
    multi16, multi32, single16, single32 = [], [], [], []
    for cp, seq in full.items():
        wide = any(c > 0xFFFF for c in seq)
        if len(seq) == 1:
            (single32 if wide else single16).append(seq)
        else:
            (multi32 if wide else multi16).append(seq)

    def layout(multis, singles, start):
        table = [0] if start else []
        where = {}  # tuple(seq + [0]) -> offset, for every suffix stored
        # Longest first, so that shorter mappings can share a stored suffix.
        for seq in sorted({tuple(s) for s in multis}, key=lambda s: (-len(s), s)):
            key = seq + (0,)
            if key in where:
                continue
            offset = len(table)
            table.extend(key)
            for k in range(len(key) - 1):
                where.setdefault(key[k:], offset + k)
        single_at = {}
        for i, v in enumerate(table):
            if v:
                single_at.setdefault(v, i)
        for (v,) in sorted({tuple(s) for s in singles}):
            if v not in single_at:
                single_at[v] = len(table)
                table.append(v)
        return table, where, single_at

    seq16, where16, single16_at = layout(multi16, single16, True)
    seq32, where32, single32_at = layout(multi32, single32, False)
    len16 = len(seq16)
    if len16 + len(seq32) > 0x7FFF:
        sys.exit("decomposition sequences do not fit in 15-bit offsets")

    def entry(seq):
        wide = any(c > 0xFFFF for c in seq)
        base = len16 if wide else 0
        if len(seq) == 1:
            at = (single32_at if wide else single16_at)[seq[0]]
            return 0x8000 | (base + at)
        at = (where32 if wide else where16)[tuple(seq) + (0,)]
        return base + at

    by_block = {}
    for cp in sorted(full):
        by_block.setdefault(cp >> 7, []).append(cp)
    blocks = [(0, 0, 0, 0)] * BUCKETS
    index = []
    for block in sorted(by_block):
        cps = by_block[block]
        low, high = cps[0] & 0x7F, cps[-1] & 0x7F
        bucket = block * BUCKET_MULT % BUCKETS
        if blocks[bucket] != (0, 0, 0, 0):
            sys.exit("decomposition blocks collide in bucket %d" % bucket)
        first = len(index)
        if block > 0xFFFF or first > 0xFFFF:
            sys.exit("decomposition block table overflows 16 bits")
        blocks[bucket] = (block, first, low, high)
        row = [0] * (high - low + 1)
        for cp in cps:
            row[(cp & 0x7F) - low] = entry(full[cp])
        index.extend(row)
    return blocks, index, seq16, seq32, len(by_block)


def runs_of_class(ccc):
    runs = []
    for cp in sorted(ccc):
        if runs and runs[-1][1] == cp - 1 and runs[-1][2] == ccc[cp]:
            runs[-1][1] = cp
        else:
            runs.append([cp, cp, ccc[cp]])
    return runs


def fold_leaves(fold):
    """Runs of one-code-point foldings with one offset, stride 1 or 2; every
    multi-code-point folding is a leaf of its own."""
    leaves = []  # [lo, hi, stride, delta] or [cp, cp, 0, seq]
    cps = sorted(fold)
    i = 0
    while i < len(cps):
        cp = cps[i]
        target = fold[cp]
        if len(target) > 1:
            leaves.append([cp, cp, 0, target])
            i += 1
            continue
        delta = target[0] - cp
        stride = 1
        if i + 1 < len(cps) and len(fold[cps[i + 1]]) == 1 and \
                fold[cps[i + 1]][0] - cps[i + 1] == delta:
            if cps[i + 1] == cp + 2:
                stride = 2
        hi = cp
        j = i + 1
        while j < len(cps) and cps[j] == hi + stride and len(fold[cps[j]]) == 1 \
                and fold[cps[j]][0] - cps[j] == delta:
            hi = cps[j]
            j += 1
        leaves.append([cp, hi, stride, delta])
        i = j
    return leaves


def emit_tree(out, leaves, emit_leaf, default, indent):
    pad = "  " * indent
    if not leaves:
        out.append(pad + default)
        return
    mid = len(leaves) // 2
    lo, hi = leaves[mid][0], leaves[mid][1]
    left, right = leaves[:mid], leaves[mid + 1:]
    if left:
        out.append(pad + "if (cp < 0x%04X) {" % lo)
        emit_tree(out, left, emit_leaf, default, indent + 1)
        out.append(pad + "}")
        out.append(pad + "if (cp <= 0x%04X) {" % hi)
    else:
        cond = "cp >= 0x%04X && cp <= 0x%04X" % (lo, hi) if lo != hi else "cp == 0x%04X" % lo
        out.append(pad + "if (%s) {" % cond)
    emit_leaf(out, leaves[mid], indent + 1)
    out.append(pad + "}")
    emit_tree(out, right, emit_leaf, default, indent)


def emit_array(out, ctype, name, values, fmt, per_line):
    out.append("const %s %s[%d] = {" % (ctype, name, len(values)))
    for i in range(0, len(values), per_line):
        out.append("  " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    out.append("};")
    out.append("")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ucd", default="/usr/share/unicode")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--output", default=os.path.join(
        here, "..", "lib", "vakta", "unicode_tables.inc"))
    args = parser.parse_args()

    age = Age(read_ages(args.ucd))
    ccc, decomp = read_unicode_data(args.ucd, age)
    fold, fold_dropped = read_folding(args.ucd, age)
    full = {cp: full_decomposition(cp, decomp, ccc) for cp in decomp}
    blocks, index, seq16, seq32, nblocks = build_decomp_tables(full)
    wide = sum(1 for s in full.values() if any(c > 0xFFFF for c in s))
    runs = runs_of_class(ccc)
    leaves = fold_leaves(fold)

    out = [
        "// Generated by tools/gen_unicode_tables.py: do not edit.",
        "// Unicode 4.1.0 character data, taken from the Unicode Character Database",
        "// files of Debian's unicode-data package and limited to the code points",
        "// assigned in 4.1 (DerivedAge.txt).",
        "//",
        "// %d code points with a non-zero combining class (%d runs)." % (len(ccc), len(runs)),
        "// %d full decompositions (%d with a code point above U+FFFF) in %d blocks;"
        % (len(full), wide, nblocks),
        "// %d + %d sequence entries." % (len(seq16), len(seq32)),
        "// %d case foldings (status C and F) in %d decision leaves." % (len(fold), len(leaves)),
        "",
        "namespace {",
        "",
        "// Canonical combining class of cp; 0 where the data give none.",
        "int vakta_ccc_decide(int cp) {",
    ]

    def ccc_leaf(o, leaf, indent):
        o.append("  " * indent + "return %d;" % leaf[2])

    emit_tree(out, runs, ccc_leaf, "return 0;", 1)
    out += [
        "}",
        "",
        "// Full case folding of cp: writes one to three code points to out and",
        "// answers their number, or answers 0 when cp has no folding.",
        "int vakta_fold_decide(int cp, int out[3]) {",
    ]

    def fold_leaf(o, leaf, indent):
        pad = "  " * indent
        lo, hi, stride, what = leaf
        if stride == 0:
            for k, v in enumerate(what):
                o.append(pad + "out[%d] = 0x%04X;" % (k, v))
            o.append(pad + "return %d;" % len(what))
            return
        sign = "+" if what >= 0 else "-"
        if stride == 2 and lo != hi:
            o.append(pad + "if (((cp - 0x%04X) & 1) != 0) {" % lo)
            o.append(pad + "  return 0;")
            o.append(pad + "}")
        o.append(pad + "out[0] = cp %s %d;" % (sign, abs(what)))
        o.append(pad + "return 1;")

    emit_tree(out, leaves, fold_leaf, "return 0;", 1)
    out += ["}", "", "}  // namespace", ""]

    longest = max(len(s) for s in full.values())
    out.append("static_assert(plexa_decomp_max_length == %d, \"longest decomposition\");"
               % longest)
    out.append("static_assert(plexa_decomp_bucket_count == %d, \"decomposition buckets\");" % BUCKETS)
    out.append("")
    out.append("const plexa_decomp_block plexa_decomp_blocks[%d] = {" % BUCKETS)
    for b in blocks:
        out.append("  {0x%03X, %d, %d, %d}," % b)
    out.append("};")
    out.append("")
    emit_array(out, "uint16_t", "plexa_decomp_index", index, "0x%04X", 10)
    emit_array(out, "uint16_t", "plexa_decomp_seq16", seq16, "0x%04X", 10)
    emit_array(out, "uint32_t", "plexa_decomp_seq32", seq32, "0x%05X", 8)
    for name, values in (("index", index), ("seq16", seq16), ("seq32", seq32)):
        out.append("const int plexa_decomp_%s_length = %d;" % (name, len(values)))

    with open(args.output, "w", encoding="utf-8") as f:
        f.write("\n".join(out).rstrip() + "\n")
    print("combining classes: %d non-zero in %d runs" % (len(ccc), len(runs)), file=sys.stderr)
    print("decompositions: %d (%d above U+FFFF), %d blocks, seq16 %d, seq32 %d, index %d"
          % (len(full), wide, nblocks, len(seq16), len(seq32), len(index)), file=sys.stderr)
    print("case foldings: %d in %d leaves; dropped (target newer than 4.1): %s"
          % (len(fold), len(leaves), " ".join("U+%04X" % c for c in fold_dropped)),
          file=sys.stderr)


if __name__ == "__main__":
    main()
