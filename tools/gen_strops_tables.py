#!/usr/bin/env python3
"""Generates the search-folding table and the script table of the string operations.

Source: the Unicode Character Database of Debian's unicode-data package (/usr/share/unicode).

Folding table (one 16-bit key per unit U+0000..U+1FFF), first rule that applies:
  1. fixed rows (punctuation ranges of Latin-1, letters with strokes, ligatures, ...);
  2. decimal digits: ASCII stay; Arabic, the Indic scripts, Sinhala, Thai, Lao, Tibetan,
     Myanmar (U+1040..U+1049), Khmer and Balinese become '0'..'9'; all others a space;
  3. anything that is no letter (marks, punctuation, symbols, separators, controls, other
     numbers, unassigned) becomes a space;
  4. Latin letters: the lower-case ASCII base letter of the compatibility decomposition, else of
     the character name ("... LETTER D WITH STROKE" is 'd', a two-letter ligature name gives its
     first letter); no base letter, the IPA block and U+1D00..U+1DBF: a space;
  5. Greek: the lower-case base letter of the classical alphabet (final sigma to sigma); others
     a space; Cyrillic: the lower-case base letter; U+1C80..U+1C8F a space;
  6. Armenian and Georgian capitals: their small letters (Georgian U+10A0.. and U+1C90.. to
     U+10D0..);
  7. letters of the scripts that stay: the base letter of their canonical decomposition (nukta,
     hamza, tedung), else the letter itself;
  8. letters of every other script: a space.

Script table: Unicode Script property of the BMP restricted to the characters of Unicode 7.0
(DerivedAge), without Common, Inherited and Unknown; one entry per stretch of one script, a
stretch going on across characters not yet assigned in 7.0.

  gen_strops_tables.py OUTPUT        write the C++ source
  gen_strops_tables.py --check FILE  exit 1 when FILE differs from what would be written
"""
import re
import sys

import gen_output

UCD = "/usr/share/unicode"
SPACE = 0x20


def ranges(name):
    for line in open(f"{UCD}/{name}", encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        r, v = [x.strip() for x in line.split(";")[:2]]
        a, _, b = r.partition("..")
        yield int(a, 16), int(b, 16) if b else int(a, 16), v


def load():
    chars = {}
    first = None
    for line in open(f"{UCD}/UnicodeData.txt", encoding="utf-8"):
        f = line.rstrip("\n").split(";")
        cp = int(f[0], 16)
        if f[1].endswith(", First>"):
            first = cp
            continue
        if f[1].endswith(", Last>"):
            for c in range(first, cp + 1):
                chars[c] = (f[1], f[2], f[5], f[13])
            continue
        chars[cp] = (f[1], f[2], f[5], f[13])
    return chars


CHARS = load()
SCRIPT = {}
for a, b, v in ranges("Scripts.txt"):
    for c in range(a, min(b, 0xFFFF) + 1):
        SCRIPT[c] = v
AGE = {}
for a, b, v in ranges("DerivedAge.txt"):
    for c in range(a, min(b, 0xFFFF) + 1):
        AGE[c] = tuple(int(x) for x in v.split("."))
SHORT = {}
for line in open(f"{UCD}/PropertyValueAliases.txt", encoding="utf-8"):
    p = [x.strip() for x in line.split("#")[0].split(";")]
    if len(p) >= 3 and p[0] == "sc":
        SHORT[p[2]] = p[1]


def category(c):
    return CHARS[c][1] if c in CHARS else "Cn"


def lower(c):
    m = CHARS.get(c, ("", "", "", ""))[3]
    return int(m, 16) if m else c


def decompose(c, compat):
    """Full decomposition (canonical, or compatibility too) as a list of code points."""
    if c not in CHARS or not CHARS[c][2]:
        return [c]
    d = CHARS[c][2]
    if d.startswith("<"):
        if not compat:
            return [c]
        d = d.split(">", 1)[1]
    out = []
    for x in d.split():
        out += decompose(int(x, 16), compat)
    return out


# Rule 1: fixed rows.
FIXED = {}
for a, b in ((0x00, 0x2F), (0x3A, 0x40), (0x5B, 0x60), (0x7B, 0xBF)):
    for c in range(a, b + 1):
        FIXED[c] = SPACE
FIXED[0xD7] = FIXED[0xF7] = SPACE
for c, k in ((0xD0, "d"), (0xF0, "d"), (0xD8, "o"), (0xF8, "o"), (0xDE, "t"), (0xFE, "t"),
             (0xDF, "s"), (0xFF, "y"), (0x130, "i"), (0x131, "i"), (0x141, "l"), (0x142, "l"),
             (0x180, "b"), (0xC6, "a"), (0xE6, "a"), (0x152, "o"), (0x153, "o"), (0x132, "i"),
             (0x133, "i")):
    FIXED[c] = ord(k)
for c in (0x184, 0x186, 0x189, 0x190, 0x194, 0x1E9E):
    FIXED[c] = SPACE
for c in range(0x370, 0x378):
    FIXED[c] = SPACE
for c in range(0x1C80, 0x1C90):
    FIXED[c] = SPACE
FIXED[0x3C2] = 0x3C3

# Rule 2: digit blocks whose digits fold to ASCII (the zero of each).
ASCII_DIGIT_ZEROS = {0x660, 0x6F0, 0x966, 0x9E6, 0xA66, 0xAE6, 0xB66, 0xBE6, 0xC66, 0xCE6,
                     0xD66, 0xDE6, 0xE50, 0xED0, 0xF20, 0x1040, 0x17E0, 0x1B50}

STAY_SCRIPTS = {"Armenian", "Hebrew", "Arabic", "Thaana", "Devanagari", "Bengali", "Gurmukhi",
                "Gujarati", "Oriya", "Tamil", "Telugu", "Kannada", "Malayalam", "Sinhala", "Thai",
                "Lao", "Tibetan", "Myanmar", "Georgian", "Hangul", "Ethiopic", "Khmer", "Buginese",
                "Balinese"}

LATIN_NAME = re.compile(r"^LATIN (?:CAPITAL|SMALL) (?:LETTER|LIGATURE) ([A-Z])([A-Z])?(?: WITH .*)?$")


def latin(c):
    if 0x250 <= c <= 0x2AF or 0x1D00 <= c <= 0x1DBF:
        return SPACE
    base = decompose(c, True)[0]
    if 0x41 <= base <= 0x5A or 0x61 <= base <= 0x7A:
        return base | 0x20
    m = LATIN_NAME.match(CHARS[c][0])
    if m:
        return ord(m.group(1).lower())
    return SPACE


def key(c):
    if c in FIXED:
        return FIXED[c]
    cat = category(c)
    if cat == "Nd":
        if 0x30 <= c <= 0x39:
            return c
        for z in ASCII_DIGIT_ZEROS:
            if z <= c <= z + 9:
                return 0x30 + c - z
        return SPACE
    if not cat.startswith("L"):
        return SPACE
    script = SCRIPT.get(c, "Unknown")
    if script == "Latin":
        return latin(c)
    if script == "Greek":
        base = lower(decompose(c, True)[0])
        if base == 0x3C2:
            base = 0x3C3
        return base if 0x3B1 <= base <= 0x3C9 else SPACE
    if script == "Cyrillic":
        return lower(decompose(c, False)[0])
    if script == "Armenian" and 0x531 <= c <= 0x556:
        return c + 0x30
    if script == "Georgian" and 0x10A0 <= c <= 0x10CD:
        return c + 0x30
    if script == "Georgian" and 0x1C90 <= c <= 0x1CBF:  # Mtavruli capitals
        return c - 0x1C90 + 0x10D0
    if script in STAY_SCRIPTS:
        base = decompose(c, False)[0]
        return base if category(base).startswith("L") else c
    return SPACE


def fold_table():
    return [key(c) for c in range(0x2000)]


def script_table():
    entries = []
    cur = None
    for c in range(0x10000):
        if c in AGE and AGE[c] <= (7, 0):
            s = SCRIPT.get(c, "Unknown")
            if s in ("Common", "Inherited", "Unknown"):
                cur = None
                continue
            if cur and cur[2] == s:
                cur[1] = c
            else:
                cur = [c, c, s]
                entries.append(cur)
    return [(a, b, SHORT[s]) for a, b, s in entries]


def build():
    table = fold_table()
    scripts = script_table()
    out = [
        "// Generated by tools/gen_strops_tables.py from the Unicode Character Database",
        "// (Debian's unicode-data). Do not edit.",
        "",
        '#include "Strings/StrOpsTables.h"',
        "",
        "namespace zp {",
        "",
        "const uint16 g_kFoldTable[0x2000] = {",
    ]
    for i in range(0, 0x2000, 8):
        out.append("    " + " ".join(f"0x{v:04X}," for v in table[i:i + 8]) + f" // {i:04X}")
    out += ["};", "", f"const ScriptRange g_kScriptRanges[{len(scripts)}] = {{"]
    out += [f'    {{"{s}", 0x{a:04X}, 0x{b:04X}}},' for a, b, s in scripts]
    out += ["};", f"const uint32 g_kScriptRangeCount = {len(scripts)};", "", "} // namespace zp", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(gen_output.run(build, __doc__))
