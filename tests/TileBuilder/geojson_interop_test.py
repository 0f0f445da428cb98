#!/usr/bin/python3
"""GeoJSON written by the geo tile conversion, read by python3's json module and by gpsbabel's
GeoJSON reader: the same feature count and the same coordinates.

  geojson_interop_test.py TOOL WORKDIR

The input (overlay info stream and a tile of 200 features, some without points, with
translated and plain attributes) is written with the fuzz corpus writer's encoders."""

import csv
import io
import json
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz"))
import make_tile_corpus as corpus  # noqa: E402


def main():
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    rng = random.Random(7)
    features = []
    for i in range(200):
        points = [] if i % 17 == 0 else [(rng.randrange(0, 12000000), rng.randrange(0, 12000000)),
                                         (rng.randrange(-999, 999), rng.randrange(-999, 999))]
        features.append((1000 + i, points, [0, 8], [0, 8]))
    seed = corpus.seed(corpus.info(), corpus.tile(features))
    source = os.path.join(work, "tile.bin")
    target = os.path.join(work, "tile.geojson")
    with open(source, "wb") as f:
        f.write(seed)
    subprocess.run([tool, source, target], check=True)

    with open(target, encoding="utf-8") as f:
        doc = json.load(f)
    ours = [tuple(feat["geometry"]["coordinates"]) for feat in doc["features"]]
    expected = sum(1 for _, points, _, _ in features if points)
    assert len(ours) == expected, (len(ours), expected)
    assert all(feat["properties"] == {"name": "Cafe", "Kind": "Title"} for feat in doc["features"])

    out = subprocess.run(["gpsbabel", "-i", "geojson", "-f", target, "-o", "unicsv", "-F", "-"],
                         capture_output=True, text=True, check=True).stdout
    rows = list(csv.DictReader(io.StringIO(out)))
    assert len(rows) == len(ours), (len(rows), len(ours))
    for (x, y), row in zip(ours, rows):
        # unicsv prints six decimals.
        assert abs(float(row["Longitude"]) - x) < 1e-6 and abs(float(row["Latitude"]) - y) < 1e-6, \
            (x, y, row)
    print("%d features read alike" % len(ours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
