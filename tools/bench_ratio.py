#!/usr/bin/env python3
"""Prints ours/peer time ratios from a Google Benchmark JSON file.

Benchmarks come in pairs named "<case>:ours" and "<case>:<peer>"; a ratio under 1 means ours is
faster. Cases with several peers print one line per peer, cases in numeric order (16 before 256).
With repetitions, medians are compared.

  bench_ratio.py RESULT.json [--goals bench/goals.txt] [--tally FILE]

--goals prints beside each ratio the goal its issue set ("case peer goal" lines) and marks a
miss; --tally appends one line "<cases> <within goal> <without a goal>" for this file to FILE.
"""
import json
import re
import sys

# What Google Benchmark appends to a case's name for its run options: MinTime(), Iterations(),
# Repetitions(), Threads(), UseRealTime() and the like. They are not part of the case.
RUN_OPTIONS = re.compile(
    r"/(?:min_time|min_warmup_time|iterations|repeats|threads):[^/]*|/(?:real|manual|process)_time")


def natural_key(text):
    """Sorts the numbers inside names by value: "AllocFree/16" before "AllocFree/256"."""
    return [(0, int(part), "") if part.isdigit() else (1, 0, part)
            for part in re.split(r"(\d+)", text)]


def read_goals(path):
    """{(case, peer): highest ratio that meets the goal} from "case peer goal" lines."""
    goals = {}
    with open(path) as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) == 3:
                goals[(fields[0], fields[1])] = float(fields[2])
    return goals


def main(path, goals=None, tally=None):
    goals = goals or {}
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
    cases = within = goalless = 0
    for case in sorted(times, key=natural_key):
        entry = times[case]
        ours = entry.get("ours")
        if ours is None:
            continue
        for peer, t in sorted(entry.items()):
            if peer == "ours" or t <= 0:
                continue
            ratio = ours / t
            cases += 1
            line = f"   {case:48s} ours/{peer:<22s} {ratio:6.2f}x"
            if case in handshakes:
                line += f"  handshakes={handshakes[case]:.0f}"
            goal = goals.get((case, peer))
            goalless += goal is None
            if goal is not None:
                met = ratio <= goal
                within += met
                line += f"   goal <= {goal:.2f}  {'ok' if met else 'MISSED'}"
            print(line)
    if tally:
        with open(tally, "a") as f:
            f.write(f"{cases} {within} {goalless}\n")


if __name__ == "__main__":
    args = sys.argv[1:]
    options = {}
    for flag in ("--goals", "--tally"):
        if flag in args:
            i = args.index(flag)
            options[flag] = args[i + 1]
            del args[i:i + 2]
    main(args[0],
         read_goals(options["--goals"]) if "--goals" in options else None,
         options.get("--tally"))
