"""cvgwriter CLI:
    python3 -m cvgwriter image --scene SCENE.json --kind 0|1|2|v1 --out FILE.cvg
                         [--reference FILE.png [--size W,H]]
    python3 -m cvgwriter container --version 1|2 --out FILE.mvg IMAGE.cvg ...
    python3 -m cvgwriter scenes --out DIR
        (the reference scene set: NAME.cvg in kinds 0, 1, 2 by turns, NAME_1.png and
         NAME_3.png at 1x and 3x, and list.txt with one "NAME WIDTH HEIGHT" per line)
"""
import argparse
import json
import sys

from . import cvg, cvg_v1, mvg, reference_png


def main(argv=None):
    parser = argparse.ArgumentParser(prog="cvgwriter")
    sub = parser.add_subparsers(dest="command", required=True)
    image = sub.add_parser("image")
    image.add_argument("--scene", required=True)
    image.add_argument("--kind", default="1", choices=["0", "1", "2", "v1"])
    image.add_argument("--out", required=True)
    image.add_argument("--reference")
    image.add_argument("--size")
    container = sub.add_parser("container")
    container.add_argument("--version", type=int, default=2, choices=[1, 2])
    container.add_argument("--out", required=True)
    container.add_argument("images", nargs="+")
    scenes = sub.add_parser("scenes")
    scenes.add_argument("--out", required=True)
    args = parser.parse_args(argv)

    if args.command == "scenes":
        import os
        from .scenes import scene_set
        lines = []
        for i, (name, scene) in enumerate(scene_set()):
            base = os.path.join(args.out, name)
            with open(base + ".cvg", "wb") as f:
                f.write(cvg(scene, i % 3))
            w, h = int(scene["width"]), int(scene["height"])
            for k in (1, 3):
                reference_png(scene, "%s_%d.png" % (base, k), w * k, h * k)
            lines.append("%s %d %d\n" % (name, w, h))
        with open(os.path.join(args.out, "list.txt"), "w") as f:
            f.writelines(lines)
        return 0

    if args.command == "image":
        with open(args.scene) as f:
            scene = json.load(f)
        data = cvg_v1(scene) if args.kind == "v1" else cvg(scene, int(args.kind))
        with open(args.out, "wb") as f:
            f.write(data)
        if args.reference:
            w, h = (int(v) for v in args.size.split(",")) if args.size else (None, None)
            reference_png(scene, args.reference, w, h)
        return 0
    images = []
    for path in args.images:
        with open(path, "rb") as f:
            images.append(f.read())
    with open(args.out, "wb") as f:
        f.write(mvg(images, args.version))
    return 0


if __name__ == "__main__":
    sys.exit(main())
