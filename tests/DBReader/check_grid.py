"""Checks the road grid of a written map (mapwriter source roadgrid:W,H,SEED) through the map
reader's dump program against the grid itself.

    check_grid.py MAPDUMP FIXTURE_DIR WORLD_MAP_FILE W H

The grid has W x H crossings 3200 units apart; rows run west to east and odd rows are one-way
eastwards; columns are two-way; the middle column runs along the border of the two road tiles.
Checks: the link count; every link's end points; one-ways; each turn restriction (from the
first link of row 0 onto the link leaving crossing (1, 0) northwards, inside a tile, and from
the row-0 link ending at the middle column onto that column's first link, across the tile
border) names by (value, tile) the link meant; connections are symmetric across the border; and
every link can be reached from every other through the connections, obeying one-ways and never
making a restricted turn; every link's country is the grid's (USA); the bit profile's row
links carry the grid's house numbers (labelled points and a range), the byte profile none; the
bit profile's elevation samples, and the reader's elevations at the links' points, along them and
halfway along them, follow the grid's plane (the byte profile has none); some chains are stored
inverted; every connection's turn value is the direction change onto the connected link.
"""
import json
import subprocess
import sys

STEP = 3200


def close(a, b, tolerance=0.26):
    return abs(a - b) <= tolerance


def main(mapdump, fixture, world, width, height):
    width, height = int(width), int(height)
    with open(fixture + "/links.tsv", encoding="utf-8") as f:
        tiles = [int(line.split("\t")[1]) for line in f if line.startswith("tile\t")]
    links = []
    for tile in tiles:
        out = subprocess.run([mapdump, fixture, world, str(tile)], capture_output=True,
                             text=True)
        if out.returncode:
            sys.exit("mapdump failed: " + out.stderr)
        for line in out.stdout.splitlines():
            row = json.loads(line)
            if "offset" in row:
                row["tile"] = tile
                links.append(row)
    errors = []
    if len(tiles) != 2 or len({l["tile"] for l in links}) != 2:
        errors.append("the grid should span two tiles: %s" % tiles)
    ox = min(min(l["start"][0], l["end"][0]) for l in links)
    oy = min(min(l["start"][1], l["end"][1]) for l in links)
    for l in links:
        l["start"] = [l["start"][0] - ox, l["start"][1] - oy]
        l["end"] = [l["end"][0] - ox, l["end"][1] - oy]
    want = height * (width - 1) + width * (height - 1)

    def ground(x, y):
        # the grid's plane: 100 m at its first crossing, 1 m up per 100 units east, per 200 north
        return 100.0 + (x - ox) / 100.0 + (y - oy) / 200.0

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
        if l["iso"] != "USA":
            errors.append("country of %d: %r" % (l["offset"], l["iso"]))
        # house numbers (bit profile): a row link from column c has odd numbers 20c + 1 to
        # 20c + 19 on its north side and even ones 20c + 2 to 20c + 20 on its south side, a
        # range 160 units north of it along the block, the number 20c + 11 160 units north of
        # its middle and its street name 160 units south of it
        want_addr = [[], []]
        if row_link and world == "WM_7_409.map":
            x, y = l["start"][0] + ox, l["start"][1] + oy
            n = 20 * a[0]
            want_addr = [[[x + STEP // 2, y + 160, str(n + 11), n + 11],
                          [x + STEP // 2, y - 160, l["name"], 0]],
                         [[x, y + 160, x + STEP, y + 160, n + 1, n + 19, n + 2, n + 20]]]
        # elevations (bit profile): the grid's plane at the link's ends, at its points and
        # halfway along it; samples every 30 m and at the end
        bit = world == "WM_7_409.map"
        ends = [[p[0] + ox, p[1] + oy] for p in (l["start"], l["end"])]
        if bit:
            n = (l["length"] + 29) // 30 + 1
            heights = [ground(*p) for p in ends]
            mid = ground(*l["mid"])
            # a master's elevations cover its chain, its own points first, or last when the
            # chain is held inverted
            own = l["allElev"]
            if l["drawFlags"] & 0x80 and l["drawFlags"] & 0x30:
                own = own[len(own) - len(l["pointElev"]):]
            if len(l["elev"]) != n or not close(l["elev"][0], heights[0]) or \
                    not close(l["elev"][-1], heights[1]) or \
                    not all(close(a, b) for a, b in zip(l["pointElev"], heights)) or \
                    not all(close(a, b) for a, b in zip(own, heights)) or \
                    not close(l["midElev"], mid, 0.5):
                errors.append("elevations of %d: %r" % (l["offset"], (
                    l["elev"], l["pointElev"], l["allElev"], l["midElev"], heights, mid)))
        elif l["elev"] or any(e != -32640 for e in l["pointElev"] + l["allElev"]):
            errors.append("elevations in the byte profile: %d" % l["offset"])
        if l["addr"] != want_addr:
            errors.append("house numbers of %d: %r, grid %r" % (l["offset"], l["addr"],
                                                                 want_addr))
    # a master's elevations cover its whole chain: its own points, then the points of the
    # slave records after it (in record order, each slave's first point being the one before)
    if world == "WM_7_409.map":
        for i, l in enumerate(links):
            if not l["drawFlags"] & 0x80:
                continue
            members = [l]
            for s in links[i + 1:]:
                if s["tile"] != l["tile"] or s["drawFlags"] & 0x80:
                    break
                members.append(s)
            if l["drawFlags"] & 0x30:
                # an inverted chain runs from its last slave's first point to the master's end
                members.reverse()
            chain = list(members[0]["drawPoints"])
            for s in members[1:]:
                chain += s["drawPoints"][1:]
            if len(l["allElev"]) != len(chain) or not all(
                    close(e, ground(*p)) for e, p in zip(l["allElev"], chain)):
                errors.append("chain elevations of %d: %r" % (l["offset"], l["allElev"]))
    # the writer's chains: some stored inverted (masters and slaves flagged 0x30)
    inverted = [l for l in links if l["drawFlags"] & 0x30]
    if not any(l["drawFlags"] & 0x80 for l in inverted) or \
            all(l["drawFlags"] & 0x80 for l in inverted):
        errors.append("no inverted chain with slaves")
    # turn values where a group has them (two connections or more, a direction leaving the
    # group's node): the direction change onto the connected link in sixteenths of a turn
    # anticlockwise (straight on 0, left 4, right 12), read off the links' end points
    by_ref = {(l["tile"], l["offset"]): l for l in links}

    def heading(a, b):
        return {(1, 0): 0, (0, 1): 4, (-1, 0): 8, (0, -1): 12}[
            ((b[0] > a[0]) - (b[0] < a[0]), (b[1] > a[1]) - (b[1] < a[1]))]

    turned = 0
    for l in links:
        for g, (group, values) in enumerate(((l["conn"], l["turn"]), (l["connEnd"],
                                                                       l["turnEnd"]))):
            node = l["start"] if g == 0 else l["end"]
            arrive = heading(l["end"], l["start"]) if g == 0 else heading(l["start"], l["end"])
            present = len(group) >= 2 and l["oneway"] != (1 if g == 0 else 2)
            want = []
            for c in group:
                o = by_ref[(c[0], c[1])]
                leave = heading(o["start"], o["end"]) if o["start"] == node else \
                    heading(o["end"], o["start"])
                want.append((leave - arrive) % 16 if present else 0)
            turned += sum(1 for v in want if v)
            if values != want:
                errors.append("turn values of %d:%d group %d: %r, grid %r" % (
                    l["tile"], l["offset"], g, values, want))
    if not turned:
        errors.append("no turn values")
    mid = width // 2
    turns = [(((0, 0), (1, 0)), ((1, 0), (1, 1))),
             (((mid - 1, 0), (mid, 0)), ((mid, 0), (mid, 1)))]
    restricted = set()
    for a, b in turns:
        source, target = by_ends.get(a), by_ends.get(b)
        if not source or not target:
            sys.exit("grid links missing: %s" % errors)
        if [c[:2] for c in source["cdm"]] != [[target["offset"], target["tile"]]]:
            errors.append("restriction %s of %d:%d does not name link %d:%d" % (
                source["cdm"], source["tile"], source["offset"], target["tile"],
                target["offset"]))
        restricted.add(((source["tile"], source["offset"]), (target["tile"], target["offset"])))
    if sum(1 for l in links if l["cdm"]) != len(turns):
        errors.append("restrictions on other links")
    # reachability over ((tile, offset), forward) states
    by_key = {(l["tile"], l["offset"]): l for l in links}
    for l in links:
        for c in l["conn"] + l["connEnd"]:
            o = by_key.get((c[0], c[1]))
            if o is None or not any((k[0], k[1]) == (l["tile"], l["offset"])
                                    for k in o["conn"] + o["connEnd"]):
                errors.append("connection %d:%d -> %d:%d" % (l["tile"], l["offset"], c[0], c[1]))

    def moves(key, forward):
        l = by_key[key]
        for c in (l["connEnd"] if forward else l["conn"]):
            ref = (c[0], c[1])
            if forward and (key, ref) in restricted:
                continue  # a restricted turn
            o = by_key[ref]
            node = l["end"] if forward else l["start"]
            if o["start"] == node and o["oneway"] != 2:
                yield ref, True
            if o["end"] == node and o["oneway"] != 1:
                yield ref, False

    for l in links:
        key = (l["tile"], l["offset"])
        starts = [(key, True)] if l["oneway"] == 1 else [(key, True), (key, False)]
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
