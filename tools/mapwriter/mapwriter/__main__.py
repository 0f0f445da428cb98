"""mapwriter CLI:
    python3 -m mapwriter --source osm:FILE | osm12:FILE | grid:W,H,SEED | roadgrid:W,H,SEED | evalgrid:W,H,SEED |
                                  replicate:FILE,N,M
                         [--profile byte|bit] [--revision R] [--locations NAMES] [--region] --out DIR
    python3 -m mapwriter --world [--profile byte|bit] [--revision R] --out DIR

--world: the world map alone (worldmap.py), the one the engine embeds.
--region: the source's regions written for such a world map (its string coding; the roads and
areas in region a).

--locations: a UTF-8 file of names, one a line, for region a's location index (bit profile).

The output folder remembers the hash of its inputs (the arguments, the input file's bytes and the
writer's own sources) in ".mapwriter-inputs"; a run with the same inputs writes nothing again.
"""
import argparse
import glob
import hashlib
import os
import sys

from . import locindex, nodes, osmareas, roads, sources, worldmap


def add_link_texts(source):
    """Links store names with a kind prefix where needed: those texts join the strings."""
    texts = {next(iter(e.values())) for e in source.names}
    for link in source.roads:
        if link.text and link.text not in texts:
            texts.add(link.text)
            source.names.append({source.language: link.text})


def parse_source(text):
    kind, _, arg = text.partition(":")
    if kind in ("osm", "osm12"):
        source = sources.read_osm(arg)
        source.roads = roads.read_roads(arg)
        roads.keep_left(source.roads, source.country)
        add_link_texts(source)
        source.points = nodes.read_points(arg)
        source.areas, source.houses = osmareas.read_ways(arg)
        if kind == "osm12":
            # the roads in the finest-level tiles over the extract (links crossing a tile
            # border are left out), where the map queries look for links; the named points in
            # the level-10 tile above the first (level 12 would need the top level's long form)
            from .tileids import tile_id, tile_of_point
            c0, r0 = tile_of_point(source.box[0], source.box[1], 12)
            c1, r1 = tile_of_point(source.box[2], source.box[3], 12)
            source.road_tiles = [tile_id(c, r, 12) for r in range(r0, r1 + 1)
                                 for c in range(c0, c1 + 1)]
            source.node_tile = tile_id(c0 >> 2, r0 >> 2, 10)
        return source
    if kind == "grid":
        w, h, seed = (int(v) for v in arg.split(","))
        return sources.grid(w, h, seed)
    if kind in ("roadgrid", "evalgrid"):
        w, h, seed = (int(v) for v in arg.split(","))
        source = sources.grid(w, h, seed)
        step = roads.grid_step(w, h)
        left, right, origin = roads.grid_placement(source.box, w, step, h)
        make = roads.grid_roads if kind == "roadgrid" else roads.eval_roads
        source.roads = make(w, h, [next(iter(e.values())) for e in source.names], step=step,
                            origin=origin)
        # the middle column runs along the border of left and right; a larger grid spreads
        # over the tiles around them, its tile borders along rows and columns
        source.road_tiles = roads.grid_tiles(source.roads, left, right)
        return source
    if kind == "replicate":
        path, n, m = arg.rsplit(",", 2)
        n, m = int(n), int(m)
        base = sources.read_osm(path)
        base.roads = roads.read_roads(path)
        add_link_texts(base)
        source = sources.replicate(base, n, m)
        source.roads = roads.replicate_roads(base.roads, n, m)
        if source.roads:
            # the copies' extent
            xs = [x for l in source.roads for x, _ in l.points]
            ys = [y for l in source.roads for _, y in l.points]
            source.box = (min(xs), min(ys), max(xs), max(ys))
        return source
    raise SystemExit("unknown source kind: %s" % kind)


def inputs_hash(args):
    h = hashlib.sha256(repr((args.source, args.profile, args.revision, args.world,
                             args.region)).encode())
    if args.locations:
        with open(args.locations, "rb") as f:
            h.update(f.read())
    kind, _, arg = (args.source or "").partition(":")
    path = arg if kind in ("osm", "osm12") else arg.rsplit(",", 2)[0] if kind == "replicate" else None
    if path:
        with open(path, "rb") as f:
            h.update(f.read())
    here = os.path.dirname(os.path.abspath(__file__))
    for name in sorted(glob.glob(os.path.join(here, "*.py"))):
        with open(name, "rb") as f:
            h.update(os.path.basename(name).encode() + f.read())
    return h.hexdigest()


def main(argv=None):
    p = argparse.ArgumentParser(prog="mapwriter")
    p.add_argument("--source")
    p.add_argument("--world", action="store_true")
    p.add_argument("--region", action="store_true")
    p.add_argument("--profile", choices=("byte", "bit"), default="byte")
    p.add_argument("--revision", type=int)
    p.add_argument("--locations")
    p.add_argument("--out", required=True)
    args = p.parse_args(argv)
    if args.world == bool(args.source) or (args.world and (args.region or args.locations)):
        p.error("either --world or --source (with --region or --locations)")
    digest = inputs_hash(args)
    stamp = os.path.join(args.out, ".mapwriter-inputs")
    wm = None
    if os.path.exists(stamp):
        with open(stamp) as f:
            cached = f.read().split()
        if len(cached) == 2 and cached[0] == digest and os.path.exists(cached[1]):
            print(cached[1])
            return 0
    names = locindex.read_names(args.locations) if args.locations else None
    mode = "world" if args.world else "region" if args.region else None
    source = None if args.world else parse_source(args.source)
    wm = worldmap.WorldMap(source, args.profile, args.revision, names, mode)
    path = wm.write(args.out)
    with open(stamp, "w") as f:
        f.write("%s %s\n" % (digest, path))
    print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
