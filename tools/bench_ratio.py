#!/usr/bin/env python3
"""Prints ours/peer time ratios from a Google Benchmark JSON file.

Benchmarks come in pairs named "<case>:ours" and "<case>:<peer>"; a ratio under 1 means ours is
faster. Cases with several peers print one line per peer. With repetitions, medians are compared.
"""
import json
import re
import sys

# What Google Benchmark appends to a case's name for its run options: MinTime(), Iterations(),
# Repetitions(), Threads(), UseRealTime() and the like. They are not part of the case.
RUN_OPTIONS = re.compile(
    r"/(?:min_time|min_warmup_time|iterations|repeats|threads):[^/]*|/(?:real|manual|process)_time")


def main(path):
    with open(path) as f:
        data = json.load(f)
    runs = data.get("benchmarks", [])
    # With repetitions, the median of each case stands for it; else its one run.
    medians = [b for b in runs if b.get("aggregate_name") == "median"]
    if medians:
        runs = medians
    else:
        runs = [b for b in runs if b.get("run_type", "iteration") == "iteration"]
    times = {}
    handshakes = {}  # the "handshakes" counter of a case's own run, when it reports one
    for b in runs:
        name = RUN_OPTIONS.sub("", b.get("run_name", b["name"]))
        if ":" not in name:
            continue
        case, who = name.split(":", 1)  # a peer may carry "::" ("QString::toCaseFolded")
        if "/" in who:  # arguments added after the name: "Case:ours/64"
            who, args = who.split("/", 1)
            case = f"{case}/{args}"
        times.setdefault(case, {})[who] = b["real_time"]
        if who == "ours" and "handshakes" in b:
            handshakes[case] = b["handshakes"]
    for case in sorted(times):
        entry = times[case]
        ours = entry.get("ours")
        if ours is None:
            continue
        for peer, t in sorted(entry.items()):
            if peer == "ours" or t <= 0:
                continue
            extra = f"  handshakes={handshakes[case]:.0f}" if case in handshakes else ""
            print(f"   {case:48s} ours/{peer:<22s} {ours / t:6.2f}x{extra}")


if __name__ == "__main__":
    main(sys.argv[1])
