#!/usr/bin/env python3
"""Runs the search for hard puzzles (hard_search) on many processes at once and
sums up what they found: per size, the pictures graded, those graded beyond
with exactly one path, the hard ones and the best score reached.

    python3 bench/hard_search.py BUILD_DIR OUT_DIR SECONDS [trials] SIZE:PROCESSES...

e.g. `python3 bench/hard_search.py build /tmp/hard 600 10:6 12:3 14:3`; each
process runs its own seeds, hard pictures land in OUT_DIR, each process's
lines of JSON in OUT_DIR/SIZE-K.jsonl.
"""
import json
import os
import subprocess
import sys


def launch(tool, out_dir, seconds, mode, sizes):
    runs = []
    for n, (side, count) in enumerate(sizes):
        for k in range(count):
            seed = 100 * (n + 1) + k + (50 if mode else 0)
            log = open(os.path.join(out_dir, f"{side}-{k + 1}{'-' + mode if mode else ''}.jsonl"), "w")
            argv = [tool, str(side), str(side), str(seed), str(seconds), out_dir] + ([mode] if mode else [])
            runs.append((side, subprocess.Popen(argv, stdout=log), log))
    return runs


def summary(runs):
    totals = {}
    for side, proc, log in runs:
        proc.wait()
        log.close()
        with open(log.name) as f:
            last = json.loads(f.read().splitlines()[-1])
        t = totals.setdefault(side, {"graded": 0, "beyond_one_path": 0, "hard": 0, "best_medium": 0.0})
        t["graded"] += last["total_graded"]
        t["beyond_one_path"] += last["beyond_one_path"]
        t["hard"] += last["hard"]
        t["best_medium"] = max(t["best_medium"], last["best_medium"])
    return totals


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    build, out_dir, seconds = argv[1], argv[2], int(argv[3])
    rest = argv[4:]
    mode = rest.pop(0) if rest and rest[0] == "trials" else ""
    sizes = [tuple(int(x) for x in size.split(":")) for size in rest]
    os.makedirs(out_dir, exist_ok=True)
    tool = os.path.join(build, "bench", "hard_search")
    for side, t in sorted(summary(launch(tool, out_dir, seconds, mode, sizes)).items()):
        print(json.dumps({"size": f"{side}x{side}", **t}))


if __name__ == "__main__":
    main(sys.argv)
