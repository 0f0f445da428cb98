#!/usr/bin/env python3
"""Prints ours/peer time ratios from a Google Benchmark JSON file.

Benchmarks come in pairs named "<case>:ours" and "<case>:<peer>"; a ratio under 1 means ours is
faster. Cases with several peers print one line per peer.
"""
import json
import sys


def main(path):
    with open(path) as f:
        data = json.load(f)
    times = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = b["name"].split("/real_time")[0]
        if ":" not in name:
            continue
        case, who = name.rsplit(":", 1)
        if "/" in who:  # arguments added after the name: "Case:ours/64"
            who, args = who.split("/", 1)
            case = f"{case}/{args}"
        times.setdefault(case, {})[who] = b["real_time"]
    for case in sorted(times):
        entry = times[case]
        ours = entry.get("ours")
        if ours is None:
            continue
        for peer, t in sorted(entry.items()):
            if peer == "ours" or t <= 0:
                continue
            print(f"   {case:48s} ours/{peer:<22s} {ours / t:6.2f}x")


if __name__ == "__main__":
    main(sys.argv[1])
