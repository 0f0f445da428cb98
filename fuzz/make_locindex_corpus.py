"""Seeds of LocIndexFuzz: a world map header and a region map with a location index of a few
names (the map writer's --locations), and mutations of the region's location tables.

    make_locindex_corpus.py OUT_DIR

Each seed: u32 little-endian length of the world file, the world file, the region file.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WRITER = os.path.join(HERE, "..", "tools", "mapwriter")

NAMES = ["Oak Street 1", "Oakstraße 1", "Linden Road 3", "Lindenweg 3", "Bayern", "Baden",
         "Île-de-France", "Åland", "Zürich", "a", "ab", "abc", "aaa", ".x1", ".x2", ".x3",
         "Mühlheim an der Ruhr", "Ōita", "Łódź", "zz\u00e9"]


def main(out):
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        names = os.path.join(tmp, "names.txt")
        with open(names, "w", encoding="utf-8") as f:
            f.write("\n".join(NAMES) + "\n")
        subprocess.run([sys.executable, "-B", "-m", "mapwriter", "--source", "grid:2,2,1",
                        "--profile", "bit", "--locations", names, "--out", tmp],
                       cwd=WRITER, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(tmp, "WM_7_409.map"), "rb") as f:
            world = f.read()
        with open(os.path.join(tmp, "Data", "Maps", "a.cmap"), "rb") as f:
            region = f.read()
    seed = struct.pack("<I", len(world)) + world
    with open(os.path.join(out, "locations"), "wb") as f:
        f.write(seed + region)
    # the map header (section 4) is the region's last section: mutate bytes of its tables
    rng = random.Random(26)
    tail = len(region) - 1
    for n in range(16):
        data = bytearray(region)
        for _ in range(1 + n % 4):
            at = tail - rng.randrange(min(4000, tail))
            data[at] = rng.randrange(256)
        with open(os.path.join(out, "mutated-%02d" % n), "wb") as f:
            f.write(seed + bytes(data))


if __name__ == "__main__":
    main(sys.argv[1])
