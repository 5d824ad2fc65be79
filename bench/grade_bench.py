#!/usr/bin/env python3
"""Puzzles of a grade: trazor-pic generate --grade over grades and sizes.

  grade_bench.py BUILD [--count N] [--grades easy,medium,hard]
                       [--sizes 10x10,20x20,31x38] [--timeout SECONDS]

For every grade and size it makes N puzzles (seeds 1..N, each its own run of
trazor-pic generate, on this machine's cores), and prints one row: the
puzzles made, the median and largest time of a run, the largest share of
walls inside the frame, the range of the puzzles' scores, and whether every
puzzle graded as asked and had exactly one path (trazor -c -a counts 1; past
a minute of counting, trazor-pic unique answers).
A run that fails or passes the timeout counts as not made.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(args, timeout):
    start = time.monotonic()
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, timeout
    return done, time.monotonic() - start


# Seconds the count of paths may take before the maker's uniqueness question
# answers instead: the sweep takes many minutes on some 31 x 38 puzzles.
COUNT_SECONDS = 60


def one_path(trazor, pic, puzzle):
    try:
        out = subprocess.run([trazor, "-c", "-a", puzzle], capture_output=True, text=True,
                             timeout=COUNT_SECONDS).stdout
    except subprocess.TimeoutExpired:
        return subprocess.run([pic, "unique", puzzle], capture_output=True).returncode == 0
    for word in out.split():
        if word.isdigit():
            return int(word) == 1
    return False


def one_row(build, grade, width, height, count, timeout, folder):
    pic, trazor = os.path.join(build, "trazor-pic"), os.path.join(build, "trazor")
    times, walls, scores, made, checked = [], [], [], 0, True
    for seed in range(1, count + 1):
        puzzle = os.path.join(folder, f"{grade}-{width}x{height}-{seed}.txt")
        done, seconds = run([pic, "generate", str(width), str(height), "--seed", str(seed),
                             "--grade", grade, "--json", "-o", puzzle], timeout)
        times.append(seconds)
        if done is None or done.returncode != 0:
            continue
        made += 1
        line = json.loads(done.stdout)
        walls.append(line["walls"] / (width * height))
        graded = json.loads(subprocess.run([pic, "grade", "--json", puzzle], capture_output=True,
                                           text=True).stdout)
        scores.append(graded["score"])
        if graded["grade"] != grade or not one_path(trazor, pic, puzzle):
            checked = False
    score = f"{min(scores):.2f}-{max(scores):.2f}" if scores else "-"
    wall = f"{max(walls) * 100:.0f} %" if walls else "-"
    return (f"| {grade} | {width} x {height} | {made}/{count} | {statistics.median(times):.2f} | "
            f"{max(times):.2f} | {wall} | {score} | {'yes' if checked else 'NO'} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--count", type=int, default=10)
    parser.add_argument("--grades", default="easy,medium,hard")
    parser.add_argument("--sizes", default="10x10,20x20,31x38")
    parser.add_argument("--timeout", type=float, default=120)
    options = parser.parse_args()
    print(f"{os.cpu_count()} cores; seconds per puzzle")
    print("| grade | size | made | median s | max s | walls (max) | score | one path, grade |")
    print("|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as folder:
        for grade in options.grades.split(","):
            for size in options.sizes.split(","):
                width, height = (int(side) for side in size.split("x"))
                print(one_row(options.build, grade, width, height, options.count, options.timeout,
                              folder), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
