"""Bit and byte packing of the map files.

Bit streams are written least significant bit of each byte first; a w-bit field puts its least
significant bit first. Varints are 7-bit groups, least significant first, bit 7 = more follows.
"""
import struct


class BitWriter:
    def __init__(self):
        self.bits = []

    def bit(self, b):
        self.bits.append(1 if b else 0)

    def field(self, value, width):
        if value < 0 or (width < 64 and value >> width):
            raise ValueError("value %d does not fit %d bits" % (value, width))
        for i in range(width):
            self.bits.append((value >> i) & 1)

    def extend(self, bits):
        self.bits.extend(bits)

    def __len__(self):
        return len(self.bits)

    def to_bytes(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for n, b in enumerate(self.bits):
            if b:
                out[n >> 3] |= 1 << (n & 7)
        return bytes(out)


def varint(value):
    if value < 0:
        raise ValueError("varints are unsigned")
    out = bytearray()
    while True:
        group = value & 0x7F
        value >>= 7
        if value:
            out.append(group | 0x80)
        else:
            out.append(group)
            return bytes(out)


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def i16(v):
    return struct.pack("<h", v)


def u32(v):
    return struct.pack("<I", v)


def i32(v):
    return struct.pack("<i", v)


def u64(v):
    return struct.pack("<Q", v)


def bit_length(v):
    return v.bit_length()
