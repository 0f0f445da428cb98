"""Checks the road grid of a written map (mapwriter source roadgrid:W,H,SEED) through the map
reader's dump program against the grid itself.

    check_grid.py MAPDUMP FIXTURE_DIR WORLD_MAP_FILE W H

The grid has W x H crossings 3200 units apart from (0, 0); rows run west to east and odd rows
are one-way eastwards; columns are two-way. Checks: the link count; every link's end points;
one-ways; the turn restriction from the first link of row 0 names (value, tile) the link that
leaves crossing (1, 0) northwards; and every link can be reached from every other through the
connections, obeying one-ways and never making the restricted turn.
"""
import json
import subprocess
import sys

STEP = 3200


def main(mapdump, fixture, world, width, height):
    width, height = int(width), int(height)
    with open(fixture + "/links.tsv", encoding="utf-8") as f:
        tile = int(f.readline().split("\t")[1])
    out = subprocess.run([mapdump, fixture, world, str(tile)], capture_output=True, text=True)
    if out.returncode:
        sys.exit("mapdump failed: " + out.stderr)
    links = [json.loads(line) for line in out.stdout.splitlines()]
    links = [l for l in links if "offset" in l]
    errors = []
    want = height * (width - 1) + width * (height - 1)
    if len(links) != want:
        errors.append("links: %d, grid %d" % (len(links), want))
    by_ends = {}
    for l in links:
        a = (l["start"][0] // STEP, l["start"][1] // STEP)
        b = (l["end"][0] // STEP, l["end"][1] // STEP)
        if l["start"][0] % STEP or l["start"][1] % STEP or l["end"][0] % STEP or \
                l["end"][1] % STEP:
            errors.append("link %d does not end on crossings" % l["offset"])
        by_ends[(a, b)] = l
        row_link = a[1] == b[1]
        oneway = 1 if row_link and a[1] % 2 else 0
        if l["oneway"] != oneway:
            errors.append("one-way of %d" % l["offset"])
    source = by_ends.get(((0, 0), (1, 0)))
    target = by_ends.get(((1, 0), (1, 1)))
    if not source or not target:
        sys.exit("grid links missing: %s" % errors)
    if [c[:2] for c in source["cdm"]] != [[target["offset"], tile]]:
        errors.append("restriction %s does not name link %d" % (source["cdm"], target["offset"]))
    if any(l["cdm"] for l in links if l is not source):
        errors.append("restrictions on other links")
    # reachability over (link, forward) states
    by_offset = {l["offset"]: l for l in links}

    def moves(offset, forward):
        l = by_offset[offset]
        for ref in (c[1] for c in (l["connEnd"] if forward else l["conn"])):
            if l is source and forward and ref == target["offset"]:
                continue  # the restricted turn
            o = by_offset[ref]
            node = l["end"] if forward else l["start"]
            if o["start"] == node and o["oneway"] != 2:
                yield ref, True
            if o["end"] == node and o["oneway"] != 1:
                yield ref, False

    for l in links:
        starts = [(l["offset"], True)] if l["oneway"] == 1 else \
            [(l["offset"], True), (l["offset"], False)]
        seen, todo = set(starts), list(starts)
        while todo:
            for nxt in moves(*todo.pop()):
                if nxt not in seen:
                    seen.add(nxt)
                    todo.append(nxt)
        reached = {o for o, _ in seen}
        if len(reached) != len(links):
            errors.append("from %d only %d of %d links" % (l["offset"], len(reached), len(links)))
            break
    if errors:
        sys.exit("\n".join(errors[:40]))
    print("%d grid links checked" % len(links))


if __name__ == "__main__":
    main(*sys.argv[1:6])
