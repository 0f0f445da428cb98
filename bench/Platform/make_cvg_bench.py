#!/usr/bin/python3
"""Writes the scenes of the vector image benchmark with the vector image writer: OUT.mvg, a
container of 1,000 icon-sized images of kind 1, and OUT.txt, the same scenes as the file stores
them (quantised), one "width height count" line per scene followed by count lines
"x y w h rrggbb opacity", for the bench's direct cairo peer.

    make_cvg_bench.py OUT [--shapes N]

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
    args = parser.parse_args()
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


if __name__ == "__main__":
    main()
