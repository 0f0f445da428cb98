"""Encoders of the area and link bit codes (the reader decodes them).

Exponential-Golomb of order P with N classes: k one-bits, a zero-bit, then P + k bits holding
value - 2^P (2^k - 1). Signed values keep the sign in the lowest bit (c/2, or -(c/2) when odd).
"""
from .bits import BitWriter, u16


def golomb(value, p, n, bits):
    k, base = 0, 0
    while value >= base + (1 << (p + k)):
        base += 1 << (p + k)
        k += 1
        if k + 1 > n:
            raise ValueError("value needs more than N classes")
    for _ in range(k):
        bits.bit(1)
    bits.bit(0)
    bits.field(value - base, p + k)


def signed_code(v):
    return 2 * v if v >= 0 else -2 * v + 1


def link_varint(value, bits):
    """8-bit groups: bits 1-7 payload, bit 0 = more follows."""
    while True:
        group = value & 0x7F
        value >>= 7
        bits.field((group << 1) | (1 if value else 0), 8)
        if not value:
            return


def polyline(points, p, n, width_a, width_b, bits):
    def coordinate(v):
        if v < (1 << width_a):
            bits.bit(0)
            bits.field(v, width_a)
        else:
            bits.bit(1)
            bits.field(v, width_b)
    coordinate(points[0][0])
    coordinate(points[0][1])
    golomb(signed_code(points[1][0] - points[0][0]), p, n, bits)
    golomb(signed_code(points[1][1] - points[0][1]), p, n, bits)
    for i in range(2, len(points)):
        for axis in (0, 1):
            predicted = 2 * points[i - 1][axis] - points[i - 2][axis]
            golomb(signed_code(points[i][axis] - predicted), p, n, bits)


def pfor_block(values, width_field, index_width, bits, base_width=None):
    """One PFor block of S values: w, m in width_field bits each (minus one), exceptions."""
    top = max(v.bit_length() for v in values) or 1
    w = base_width or top
    m = max(top, w)
    bits.field(w - 1, width_field)
    bits.field(m - 1, width_field)
    if m != w:
        exceptions = [(i, v >> w) for i, v in enumerate(values) if v >> w]
        bits.field(len(exceptions), index_width)
        for i, high in exceptions:
            bits.field(i, index_width)
            bits.field(high, m - w)
    for v in values:
        bits.field(v & ((1 << w) - 1), w)


def huffman_table(internal, leaves, entries):
    return u16(internal) + u16(leaves) + b"".join(u16(e) for e in entries)
