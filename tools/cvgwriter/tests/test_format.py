"""The writer against the byte examples of the format."""
import os
import struct
import tempfile
import unittest
import zlib

import cvgwriter as w


class CompactNumbers(unittest.TestCase):
    def test_examples(self):
        cases = [(4200, "9068"), (100, "8064"), (0, "8000"), (-1, "ffff"), (-16384, "c000"),
                 (16383, "bfff"), (-100, "ff9c"), (149, "8095"), (250, "80fa"), (-250, "ff06"),
                 (10000, "a710"), (4194303, "3fffff"),
                 (-4194304, "400000"), (16384, "004000"), (-16385, "7fbfff")]
        for hundredths, hexa in cases:
            with self.subTest(hundredths=hundredths):
                self.assertEqual(w.lite(hundredths).hex(), hexa)

    def test_out_of_range_is_refused(self):
        for v in (4194304, -4194305):
            with self.assertRaises(ValueError):
                w.lite(v)

    def test_quantise_rounds_half_away_from_zero(self):
        for value, q in [(42.0, 4200), (0.005, 1), (-0.005, -1), (1.234, 123), (-163.84, -16384)]:
            with self.subTest(value=value):
                self.assertEqual(w.quantise(value), q)


SCENE = {"width": 64, "height": 32,
         "shapes": [{"type": "rect", "x": 4, "y": 2.5, "w": 20, "h": 10, "fill": "#FF8000"},
                    {"type": "rect", "x": 30, "y": 2, "w": 20, "h": 20, "fill": 255,
                     "opacity": 0.5}]}


class Headers(unittest.TestCase):
    def test_version_2_header_is_23_bytes(self):
        h = w.cvg_header(2)
        self.assertEqual(len(h), 23)
        self.assertEqual(h[:14], b"\x0a\x00\x00\x00Quirth.cvg")
        self.assertEqual(struct.unpack("<IIB", h[14:]), (2, 0, 2))

    def test_version_1_image_starts_its_body_at_20(self):
        image = w.cvg_v1(SCENE)
        self.assertEqual(image[:20], b"\x10\x00\x00\x00Quirth.cvg ver.1")
        self.assertEqual(image[20:24], bytes.fromhex("99008c80"))

    def test_plain_body_uses_floats(self):
        image = w.cvg(SCENE, w.KIND_PLAIN)
        self.assertEqual(struct.unpack("<ff", image[23:31]), (64.0, 32.0))
        self.assertEqual(image[-1], w.OP_END)

    def test_zlib_body_declares_its_inflated_size(self):
        image = w.cvg(SCENE, w.KIND_ZLIB)
        size, = struct.unpack("<I", image[23:27])
        body = zlib.decompress(image[27:])
        self.assertEqual(size, len(body))
        self.assertEqual(body, w.body(SCENE, w.KIND_LITE))
        self.assertEqual(struct.unpack("<I", w.cvg(SCENE, 2, declared=3)[23:27]), (3,))


class Rectangles(unittest.TestCase):
    def test_opaque_fill(self):
        ops = w.shape_ops(SCENE["shapes"][0], w.KIND_LITE)
        self.assertEqual(ops[0], w.OP_RECT)
        self.assertEqual(struct.unpack("<H", ops[1:3])[0], 0x03EC)
        self.assertEqual(ops[3:11].hex(), "819080fa87d083e8")
        self.assertEqual(struct.unpack("<I", ops[11:15])[0], 0xFF8000)
        self.assertEqual(len(ops), 15)

    def test_translucent_fill_carries_its_opacity(self):
        ops = w.shape_ops(SCENE["shapes"][1], w.KIND_LITE)
        self.assertEqual(struct.unpack("<H", ops[1:3])[0], 0x03E4)
        self.assertEqual(ops[-2:].hex(), "8032")

    def test_other_shapes_are_refused(self):
        with self.assertRaises(ValueError):
            w.shape_ops({"type": "text"}, w.KIND_LITE)


class Elements(unittest.TestCase):
    def test_path_commands_carry_counts_and_end(self):
        shape = {"type": "path", "fill": None, "d": [["M", 1, 2], ["l", 3, 4, 5, 6], ["H", 7],
                                                      ["S", 1, 1, 2, 2], ["Z"]]}
        ops = w.shape_ops(shape, w.KIND_PLAIN)
        self.assertEqual(ops[0], 30)
        self.assertEqual(struct.unpack("<H", ops[1:3])[0], 0x03EE)
        f = lambda *v: struct.pack("<%df" % len(v), *v)
        self.assertEqual(ops[3:], bytes((7,)) + f(1, 2) + bytes((10,)) + f(2, 3, 4, 5, 6) +
                         bytes((11,)) + f(1, 7) + bytes((17,)) + f(1, 1, 1, 2, 2) +
                         bytes((19, 20)))

    def test_polygon_points_are_raw_floats_in_compact_images(self):
        ops = w.shape_ops({"type": "polygon", "points": [[1.5, 2]], "fill": 0xFF},
                          w.KIND_LITE)
        self.assertEqual(ops[3:15], struct.pack("<Iff", 1, 1.5, 2.0))

    def test_stroke_attributes_follow_in_the_stored_order(self):
        shape = {"type": "line", "x1": 0, "y1": 0, "x2": 1, "y2": 1, "fill": None,
                 "stroke": 0x102030, "width": 2, "cap": 1, "join": 2, "stroke_opacity": 0.5}
        ops = w.shape_ops(shape, w.KIND_LITE)
        self.assertEqual(struct.unpack("<H", ops[1:3])[0], 0x000E)
        self.assertEqual(ops[11:], struct.pack("<I", 0x102030) + w.lite(200) + b"\x01\x02" +
                         w.lite(50))

    def test_gradient_urls_count_from_the_header(self):
        scene = {"width": 8, "height": 8, "gradients": {"g": {
            "type": "linear", "x1": 0, "y1": 0, "x2": 1, "y2": 0,
            "transform": [["translate", 1, 2]], "stops": [[0, 0xFF0000, 1]]}},
            "shapes": [{"type": "rect", "x": 0, "y": 0, "w": 8, "h": 8, "fill": {"url": "g"}}]}
        for kind in (0, 1):
            with self.subTest(kind=kind):
                image = w.cvg(scene, kind)
                at = 23 + len(w.number(8, kind)) * 2
                self.assertEqual(image[at], 27)
                self.assertEqual(struct.unpack("<HB", image[at + 1:at + 4]), (1, 1))
                url_at = len(image) - 1 - 4
                self.assertEqual(struct.unpack("<I", image[url_at:url_at + 4])[0], at)


class Containers(unittest.TestCase):
    def test_directory_points_at_each_image(self):
        images = [w.cvg(SCENE, k) for k in (0, 1, 2)]
        for version, head in ((2, 4 + 10 + 8), (1, 4 + 16)):
            with self.subTest(version=version):
                c = w.mvg(images, version)
                count, = struct.unpack("<H", c[head:head + 2])
                self.assertEqual(count, 3)
                for i, image in enumerate(images):
                    offset, size = struct.unpack("<II", c[head + 2 + 8 * i:head + 10 + 8 * i])
                    self.assertEqual(c[offset:offset + size], image)


class Reference(unittest.TestCase):
    def test_reference_png_draws_the_quantised_scene(self):
        try:
            import cairo
        except ImportError:
            self.skipTest("python3-cairo is not installed")
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "ref.png")
            w.reference_png(SCENE, path, 128, 64)
            surface = cairo.ImageSurface.create_from_png(path)
            self.assertEqual((surface.get_width(), surface.get_height()), (128, 64))
            data = surface.get_data()
            stride = surface.get_stride()
            px = struct.unpack_from("<I", data, 10 * stride + 20 * 4)[0]
            self.assertEqual(px, 0xFFFF8000)


if __name__ == "__main__":
    unittest.main()
