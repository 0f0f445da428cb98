"""cvgwriter CLI:
    python3 -m cvgwriter image --scene SCENE.json --kind 0|1|2|v1 --out FILE.cvg
                         [--reference FILE.png [--size W,H]]
    python3 -m cvgwriter container --version 1|2 --out FILE.mvg IMAGE.cvg ...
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
    args = parser.parse_args(argv)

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
