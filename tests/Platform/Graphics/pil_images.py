#!/usr/bin/python3
"""Image files written and read by python3-pil for the interop tests of ImageIOTests.

    pil_images.py write DIR        writes the files below into DIR, each with NAME.rgba beside it
    pil_images.py read FILE OUT    reads FILE and writes its pixels to OUT

A .rgba dump holds the width and height (32-bit little-endian) and then R, G, B, A per pixel,
rows top to bottom, as python3-pil converts the image to RGBA.
"""
import os
import struct
import sys

from PIL import Image

W, H = 13, 9


def dump(image, path):
    rgba = image.convert("RGBA")
    with open(path, "wb") as f:
        f.write(struct.pack("<II", rgba.width, rgba.height))
        f.write(rgba.tobytes())


def rgb_image():
    image = Image.new("RGB", (W, H))
    image.putdata([(x * 19 % 256, y * 28 % 256, (x * y * 7 + 5) % 256)
                   for y in range(H) for x in range(W)])
    return image


def rgba_image():
    image = Image.new("RGBA", (W, H))
    image.putdata([(x * 19 % 256, y * 28 % 256, (x + y) * 9 % 256, (x * 17 + y * 3) % 256)
                   for y in range(H) for x in range(W)])
    return image


def palette_image():
    image = Image.new("P", (W, H))
    image.putpalette([(i * 37 + c * 71) % 256 for i in range(256) for c in range(3)])
    image.putdata([(x * 11 + y * 23) % 256 for y in range(H) for x in range(W)])
    return image


def write(folder):
    files = {
        "bmp24.bmp": (rgb_image(), {}),
        "bmp8.bmp": (palette_image(), {}),
        "tga1.tga": (palette_image(), {}),
        "tga9.tga": (palette_image(), {"compression": "tga_rle"}),
        "tga2.tga": (rgb_image(), {}),
        "tga2top.tga": (rgb_image(), {"orientation": 1}),
        "tga10.tga": (rgb_image(), {"compression": "tga_rle"}),
        "tga10rgba.tga": (rgba_image(), {"compression": "tga_rle"}),
        "png.png": (rgba_image(), {}),
    }
    for name, (image, options) in files.items():
        path = os.path.join(folder, name)
        image.save(path, **options)
        dump(Image.open(path), path + ".rgba")


def main():
    if sys.argv[1] == "write":
        write(sys.argv[2])
    else:
        dump(Image.open(sys.argv[2]), sys.argv[3])


if __name__ == "__main__":
    main()
