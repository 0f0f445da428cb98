#!/usr/bin/env python3
"""Writes the seed corpus of FontCacheFuzz: cached font files ("Fonts2.chf": "CHFF", int16
version 5, per style a uint16 range count and (first, end) uint16 pairs), valid and broken."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def chf(styles, magic=b'CHFF', version=5):
    data = magic + struct.pack('<h', version)
    for ranges in styles:
        data += struct.pack('<H', len(ranges))
        for first, end in ranges:
            data += struct.pack('<HH', first, end)
    return data


SEEDS = {
    'latin': chf([[(0x20, 0x7F), (0xA0, 0x100)]]),
    'seven': chf([[(0x20, 0x7F)], [], [(0x41, 0x5B)], [(0x1000, 0x10A0)], [(0x1200, 0x1380)],
                  [(0x600, 0x700), (0xFE70, 0xFEFD)], [(0x1780, 0x17FA)]]),
    'header_only': chf([]),
    'version4': chf([[(0x20, 0x7F)]], version=4),
    'overlap': chf([[(0x20, 0x60), (0x40, 0x70)]]),
    'top': chf([[(0xFF00, 0xFFFF)]]),
}

if __name__ == '__main__':
    folder = os.path.join(HERE, 'corpus', 'font_cache')
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
