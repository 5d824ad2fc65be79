#!/usr/bin/env python3
"""Numbered puzzles made by trazor-pic generate, timed as whole processes.

  generate_numbered.py BUILD [--count N] [--sizes 6,8,10,12]
                             [--kinds numbers,no-walls,walls-between,rooms]
                             [--grades easy,medium,hard] [--grade-sizes 8,10]
                             [--threads T] [--timeout SECONDS] [--check]

For every kind and n x n size it makes N puzzles (seeds 1..N, one run of
trazor-pic generate each, one after another) and prints one row: the
puzzles made, the median and largest time of a run, and the median and
largest count of numbers and of walls between squares. The kinds:

  numbers        --numbers n - 2 (6 on 8 x 8), walls between squares as needed
  no-walls       --numbers n - 2 --walls-between 0: numbers added instead
  walls-between  no numbers, walls between squares only
  rooms          --numbers n - 2 --walls 20: a room with wall squares

Then a row for every grade and size of --grades and --grade-sizes (none
with --grades ''): --numbers n - 2 --grade G, the numbers added toward an
easier grade counted in the row.

With --check every puzzle made is asked again by trazor-pic solve --unique
(outside the time), and a row with a puzzle of more than one path says so; a puzzle of a grade is graded too, and a row
with a puzzle of another grade says so.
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

KINDS = {
    "numbers": lambda n: ["--numbers", str(n - 2)],
    "no-walls": lambda n: ["--numbers", str(n - 2), "--walls-between", "0"],
    "walls-between": lambda n: ["--walls-between", str(4 * n * n)],
    "rooms": lambda n: ["--numbers", str(n - 2), "--walls", "20"],
}


def run(args, timeout, env):
    start = time.monotonic()
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return None, timeout
    return done, time.monotonic() - start


def counts(text):
    lines = text.splitlines()
    numbered = sum(1 for line in lines if line[:1].isdigit())
    numbers = numbered + 1 if numbered else 0  # number 1, on the start, has no line
    walls = sum(1 for line in lines if line.startswith("wall "))
    return numbers, walls


def graded_as(pic, puzzle, grade):
    answer = subprocess.run([pic, "grade", "--json", puzzle], capture_output=True, text=True)
    return answer.returncode == 0 and json.loads(answer.stdout)["grade"] == grade


def one_row(pic, kind, n, args, env, folder, grade=None):
    times, numbers, walls, made, unique = [], [], [], 0, True
    for seed in range(1, args.count + 1):
        puzzle = os.path.join(folder, f"{kind}-{n}-{seed}.txt")
        command = [pic, "generate", str(n), str(n), "--seed", str(seed), "-o", puzzle]
        asked = KINDS[kind](n) if grade is None else ["--numbers", str(n - 2), "--grade", grade]
        done, seconds = run(command + asked, args.timeout, env)
        times.append(seconds)
        if done is None or done.returncode != 0:
            continue
        made += 1
        with open(puzzle) as f:
            k, w = counts(f.read())
        numbers.append(k)
        walls.append(w)
        if args.check:
            answer = subprocess.run([pic, "solve", "--unique", puzzle], capture_output=True)
            unique = unique and answer.returncode == 0
            unique = unique and (grade is None or graded_as(pic, puzzle, grade))
    spread = lambda values: (f"{statistics.median(values):g} / {max(values)}" if values else "-")
    faulty = "  SEVERAL PATHS" if grade is None else "  SEVERAL PATHS OR ANOTHER GRADE"
    kept = "  one path each" if grade is None else f"  one path each, {grade}"
    checked = "" if not args.check else (kept if unique else faulty)
    print(f"{kind:14} {n:2} x {n:<2} {made:3}/{args.count:<3} "
          f"{statistics.median(times) * 1000:8.1f} ms {max(times) * 1000:8.1f} ms "
          f"{spread(numbers):>11} {spread(walls):>11}{checked}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--count", type=int, default=20)
    parser.add_argument("--sizes", default="6,8,10,12")
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--grades", default="easy,medium,hard")
    parser.add_argument("--grade-sizes", default="8,10")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    pic = os.path.join(args.build, "trazor-pic")
    env = dict(os.environ, TRAZOR_THREADS=str(args.threads))
    print(f"{'kind':14} {'size':7} {'made':7} {'median':>11} {'max':>11} "
          f"{'numbers':>11} {'walls':>11}   (numbers and walls between: median / max)")
    with tempfile.TemporaryDirectory() as folder:
        for kind in filter(None, args.kinds.split(",")):
            for n in (int(size) for size in args.sizes.split(",")):
                one_row(pic, kind, n, args, env, folder)
        for grade in filter(None, args.grades.split(",")):
            for n in (int(size) for size in args.grade_sizes.split(",")):
                one_row(pic, "grade " + grade, n, args, env, folder, grade)


if __name__ == "__main__":
    sys.exit(main())
