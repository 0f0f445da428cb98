"""mapwriter CLI:
    python3 -m mapwriter --source osm:FILE | grid:W,H,SEED | replicate:FILE,N,M
                         [--profile byte|bit] [--revision R] --out DIR
"""
import argparse
import sys

from . import sources, worldmap


def parse_source(text):
    kind, _, arg = text.partition(":")
    if kind == "osm":
        return sources.read_osm(arg)
    if kind == "grid":
        w, h, seed = (int(v) for v in arg.split(","))
        return sources.grid(w, h, seed)
    if kind == "replicate":
        path, n, m = arg.rsplit(",", 2)
        return sources.replicate(sources.read_osm(path), int(n), int(m))
    raise SystemExit("unknown source kind: %s" % kind)


def main(argv=None):
    p = argparse.ArgumentParser(prog="mapwriter")
    p.add_argument("--source", required=True)
    p.add_argument("--profile", choices=("byte", "bit"), default="byte")
    p.add_argument("--revision", type=int)
    p.add_argument("--out", required=True)
    args = p.parse_args(argv)
    wm = worldmap.WorldMap(parse_source(args.source), args.profile, args.revision)
    print(wm.write(args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
