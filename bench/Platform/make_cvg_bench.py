#!/usr/bin/python3
"""Writes the scenes of the vector image benchmark with the vector image writer: OUT.mvg, a
container of 1,000 icon-sized images of kind 1, and OUT.txt, the same scenes as the file stores
them (quantised), one "width height count" line per scene followed by count lines
"x y w h rrggbb opacity", for the bench's direct cairo peer.

    make_cvg_bench.py OUT [--shapes N] [--paths M]

With --paths, also OUT_paths.mvg and OUT_paths.txt: M path-heavy images (four closed paths of
three cubic curves each, filled with a two-stop linear gradient and stroked black). The text has
one "width height count" line per scene, then per path "x1 y1 x2 y2 rrggbb rrggbb" (the
gradient) and "x0 y0" followed by nine curve numbers three times (the path).

Rectangle fills per scene: N.
"""
import argparse
import os
import random
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "cvgwriter"))
import cvgwriter as w  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--shapes", type=int, default=0)
    parser.add_argument("--paths", type=int, default=0)
    args = parser.parse_args()
    if args.paths:
        write_paths(args.out + "_paths", args.paths)
    rng = random.Random(64)
    images, lines = [], []
    for _ in range(1000):
        size = rng.uniform(16, 64)
        scene = {"width": size, "height": size, "shapes": []}
        for _ in range(args.shapes):
            x, y = rng.uniform(0, size / 2), rng.uniform(0, size / 2)
            scene["shapes"].append({"type": "rect", "x": x, "y": y,
                                    "w": rng.uniform(1, size / 2), "h": rng.uniform(1, size / 2),
                                    "fill": rng.randrange(0x1000000),
                                    "opacity": rng.choice((1.0, 0.5))})
        images.append(w.cvg(scene, w.KIND_LITE))
        q = w.quantised_scene(scene)
        lines.append("%r %r %d" % (q["width"], q["height"], len(q["shapes"])))
        for s in q["shapes"]:
            lines.append("%r %r %r %r %06x %r" % (s["x"], s["y"], s["w"], s["h"],
                                                  w.colour(s["fill"]), s["opacity"]))
    with open(args.out + ".mvg", "wb") as f:
        f.write(w.mvg(images))
    with open(args.out + ".txt", "w") as f:
        f.write("\n".join(lines) + "\n")


def write_paths(out, count):
    from cvgwriter.elements import q
    rng = random.Random(65)
    images, lines = [], []
    for _ in range(count):
        size = rng.uniform(24, 64)
        scene = {"width": size, "height": size, "shapes": [], "gradients": {}}
        lines.append("%r %r 4" % (q(size), q(size)))
        for k in range(4):
            pts = [rng.uniform(0, size) for _ in range(20)]
            colours = (rng.randrange(0x1000000), rng.randrange(0x1000000))
            name = "g%d" % k
            scene["gradients"][name] = {
                "type": "linear", "units": 1, "x1": pts[0], "y1": pts[1], "x2": pts[2],
                "y2": pts[3], "stops": [[0, colours[0], 1], [1, colours[1], 1]]}
            d = [["M", pts[4], pts[5]], ["C"] + pts[6:12] + pts[12:18] + pts[14:20], ["Z"]]
            scene["shapes"].append({"type": "path", "d": d, "fill": {"url": name}, "stroke": 0})
            lines.append("%r %r %r %r %06x %06x" % (q(pts[0]), q(pts[1]), q(pts[2]), q(pts[3]),
                                                    colours[0], colours[1]))
            lines.append(" ".join("%r" % q(v) for v in [pts[4], pts[5]] + d[1][1:]))
        images.append(w.cvg(scene, w.KIND_LITE))
    with open(out + ".mvg", "wb") as f:
        f.write(w.mvg(images))
    with open(out + ".txt", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
