"""Numbered puzzles of the published kind (n x n, numbers in order, walls between
squares, exactly one path), made from a random covering path: its numbers
(1 its first square, K its last), then a wall across the second path's first
step off the first wherever trazor-pic solve --unique finds two, until one
path is left. Then the first path and unique through trazor-pic solve, timed
as whole processes (start-up included), each bounded by TIMEOUT seconds.

    python3 bench/numbered.py build/trazor-pic [SEED [FOLDER]]
"""
import os
import random
import statistics
import subprocess
import sys
import time

TIMEOUT = 10
DIRS = {'d': (0, 1), 'e': (-1, 0), 's': (0, -1), 'x': (1, 0)}

def random_path(n, rng):
    # A random covering path: random depth-first walks, fewest onward moves first.
    while True:
        start = (rng.randrange(n), rng.randrange(n))
        path, seen = [start], {start}
        def onward(sq):
            return [(sq[0]+dr, sq[1]+dc) for dr, dc in DIRS.values()
                    if 0 <= sq[0]+dr < n and 0 <= sq[1]+dc < n and (sq[0]+dr, sq[1]+dc) not in seen]
        while len(path) < n*n:
            nxt = onward(path[-1])
            if not nxt: break
            rng.shuffle(nxt)
            nxt.sort(key=lambda s: len(onward(s)))
            path.append(nxt[0]); seen.add(nxt[0])
        if len(path) == n*n: return path

def text(n, path, numbers, walls):
    rows = [['.']*n for _ in range(n)]
    r, c = path[0]; rows[r][c] = 'S'
    out = ''.join(''.join(row) + '\n' for row in rows)
    for k, idx in enumerate(numbers[1:], start=2):
        r, c = path[idx]; out += f'{k} at {r+1}:{c+1}\n'
    for (a, b) in walls:
        out += f'wall {a[0]+1}:{a[1]+1} {b[0]+1}:{b[1]+1}\n'
    return out

def solve(pic, args, name):
    with open(name, 'w') as f: f.write(pic)
    t = time.perf_counter()
    try:
        r = subprocess.run([pic_bin, 'solve', *args, name], capture_output=True, text=True,
                           timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, TIMEOUT
    return r, time.perf_counter() - t

def make_board(n, k, rng, name, max_walls):
    path = random_path(n, rng)
    numbers = sorted(rng.sample(range(1, n*n - 1), k - 2)) + [n*n - 1]
    numbers = [0] + numbers
    on_path = {frozenset((path[i], path[i+1])) for i in range(len(path)-1)}
    walls = []
    while True:
        r, _ = solve(text(n, path, numbers, walls), ['--unique'], name)
        if r is None: return None, -1
        if r.returncode == 0: return text(n, path, numbers, walls), len(walls)
        if r.returncode != 3 or len(walls) >= max_walls: return None, 0
        lines = r.stdout.split('\n')
        second = lines[2].split(': ')[1]
        sq = path[0]; placed = False
        for ch in second:
            dr, dc = DIRS[ch]; nxt = (sq[0]+dr, sq[1]+dc)
            e = frozenset((sq, nxt))
            if e not in on_path and tuple(sorted((sq, nxt))) not in walls:
                walls.append(tuple(sorted((sq, nxt)))); placed = True; break
            sq = nxt
        if not placed: return None, 0

pic_bin = sys.argv[1]
rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
out = sys.argv[3] if len(sys.argv) > 3 else '/tmp/nb'
os.makedirs(out, exist_ok=True)
sizes = [(6, 4, 20, 32), (7, 4, 20, 32), (8, 4, 20, 32)]
big = [(10, 4, 8, 80), (12, 4, 8, 80)]
for group, specs, count in (('published', sizes, 10), ('large', big, 3)):
    first_t, unique_t, made = [], [], 0
    for n, lo, hi, max_walls in specs:
        for i in range(count):
            k = rng.randint(lo, hi)
            name = f'{out}/{group}-{n}-{i}.txt'
            pic, walls = make_board(n, k, rng, name, max_walls)
            if walls < 0: print(f'{name}: {k} numbers, unique not answered in {TIMEOUT} s', flush=True)
            if not pic: continue
            made += 1
            r, t1 = solve(pic, [], name)
            r2, t2 = solve(pic, ['--unique'], name)
            first_t.append(t1); unique_t.append(t2)
            print(f'{name}: {k} numbers, {walls} walls, first {t1*1000:.1f} ms, unique {t2*1000:.1f} ms', flush=True)
    if first_t:
        print(f'{group}: {made} boards; first median {statistics.median(first_t)*1000:.1f} ms max {max(first_t)*1000:.1f} ms; unique median {statistics.median(unique_t)*1000:.1f} ms max {max(unique_t)*1000:.1f} ms', flush=True)
