#!/usr/bin/python3
"""Writes the seed corpora of the image fuzz targets:
fuzz/corpus/bmp_reader, fuzz/corpus/tga_reader, fuzz/corpus/image_detect and
fuzz/corpus/image_decode.

Standard library only; the layouts follow OffscreenBmp.cpp, OffscreenTga.cpp and the PNG and GIF
formats. The last byte of a reader seed chooses the load parameters (see the targets). Run:
    python3 fuzz/make_image_corpus.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


# --- Bitmap files ---------------------------------------------------------------------------
def bmp(width, height, bits, rows, table=(), header=40, compression=0, used=0, masks=b""):
    stride = (width * bits + 31) // 32 * 4
    offset = 14 + header + len(masks) + 4 * len(table)
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, 0, 0, 0,
                       used, 0).ljust(header, b"\0")
    body = b"".join(r.ljust(stride, b"\0") for r in (reversed(rows) if height > 0 else rows))
    head = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset)
    return head + info + masks + b"".join(struct.pack("<I", e) for e in table) + body


rgb_rows = [bytes(v for x in range(3) for v in (x * 40, y * 80, x + y)) for y in range(2)]
write("bmp_reader", "rgb24_bottom_up", bmp(3, 2, 24, rgb_rows) + b"\x00")
write("bmp_reader", "rgb24_top_down_converted", bmp(3, -2, 24, rgb_rows) + b"\x0b")
palette = [(i * 0x010203) & 0xFFFFFF for i in range(256)]
write("bmp_reader", "pal8_v4_header",
      bmp(5, 3, 8, [bytes(range(y, y + 5)) for y in range(3)], palette, header=108) + b"\x13")
write("bmp_reader", "pal4_short_table",
      bmp(4, 2, 4, [b"\x01\x3f", b"\xf0\x12"], palette[:4]) + b"\x03")
write("bmp_reader", "mono_top_down", bmp(9, -2, 1, [b"\xaa\x80", b"\x55\x00"], [0, 0xFFFFFF]))
write("bmp_reader", "rgb16_masks",
      bmp(3, 2, 16, [b"\x1f\x00\xe0\x07\x00\xf8"] * 2, compression=3,
          masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)) + b"\x02")
write("bmp_reader", "rgba32", bmp(2, 2, 32, [b"\x01\x02\x03\x04" * 2] * 2) + b"\x84")
write("bmp_reader", "huge_width", bmp(3, 2, 24, rgb_rows)[:18] + struct.pack("<i", 1 << 30))
write("bmp_reader", "compression1", bmp(3, 2, 24, rgb_rows, compression=1))


# --- TGA --------------------------------------------------------------------------------------
def tga(image_type, width, height, bits, data, map_length=0, map_bits=0, descriptor=0, ident=b""):
    return struct.pack("<BBBHHBHHHHBB", len(ident), 1 if map_length else 0, image_type, 0,
                       map_length, map_bits, 0, 0, width, height, bits, descriptor) + ident + data


write("tga_reader", "type2_24", tga(2, 2, 2, 24, bytes(range(12))))
write("tga_reader", "type2_16_top", tga(2, 2, 1, 16, b"\x1f\x7c\xe0\x03", descriptor=0x20))
write("tga_reader", "type10_runs", tga(10, 4, 2, 32, b"\x83\x01\x02\x03\x04" +
                                       b"\x01" + bytes(8) + b"\x81\x05\x06\x07\x08"))
write("tga_reader", "type10_overflow", tga(10, 4, 1, 24, b"\x84\x01\x02\x03"))
write("tga_reader", "type1_map24", tga(1, 3, 1, 8, bytes(range(48)) + b"\x00\x07\x0f",
                                       map_length=16, map_bits=24, ident=b"id"))
write("tga_reader", "type9_map16", tga(9, 3, 1, 8, b"\x1f\x7c" * 4 + b"\x82\x03",
                                       map_length=4, map_bits=16))
write("tga_reader", "type9_map15_index_past", tga(9, 2, 1, 8, b"\x00\x7c" * 2 + b"\x01\xc8\x01",
                                                  map_length=2, map_bits=15))
write("tga_reader", "huge_rle", tga(10, 60000, 60000, 24, b"\xff\x01\x02\x03"))
write("tga_reader", "grey", tga(3, 2, 2, 8, bytes(4)))


# --- Signatures -------------------------------------------------------------------------------
for name, data in {
    "jpeg": b"\x03\xff\xd8\xff\xe0",
    "jpeg2000": b"\x00\x00\x00\x00\x0cjP  \r\n\x87\n",
    "png": b"\x01\x89PNG\r\n\x1a\n",
    "bmp": b"\x02\x00BM",
    "gif87": b"\x00GIF87a",
    "gif87_short": b"\x00GIF87",
    "webp": b"\x00RIFF\x00\x00\x00\x00WEBP",
    "empty": b"",
}.items():
    write("image_detect", name, data)


# --- Encoded images for the Qt path -----------------------------------------------------------
def png(width, height, rows, colour_type=2, declared=None):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    w, h = declared or (width, height)
    ihdr = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


rows = [bytes(v for x in range(4) for v in (x * 60, y * 90, 30, 200 - x)) for y in range(3)]
write("image_decode", "png_rgba", png(4, 3, rows, colour_type=6))
write("image_decode", "png_rgb", png(4, 3, [r[:12] for r in rows]) + b"\x03")
write("image_decode", "png_declares_60000", png(4, 3, rows, colour_type=6,
                                                declared=(60000, 60000)))
write("image_decode", "gif_1x1", b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
      b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
write("image_decode", "bmp", bmp(3, 2, 24, rgb_rows))
write("image_decode", "riff", b"RIFF\x10\x00\x00\x00WEBPVP8 ")
