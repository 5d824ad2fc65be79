"""Numbered puzzles (n x n, numbers visited in order, walls between squares,
exactly one path), timed through trazor-pic solve and, side by side, through
bench/numbered_dfs, a plain depth-first solver as the public solvers of the
daily puzzle work. Every time is a whole process, start-up included.

    python3 bench/numbered.py run BUILD [--boards DIR] [--timeout S] [--repeat N]
    python3 bench/numbered.py generate BUILD [--seed N] [--out DIR] [--count P,L]

run times the boards of DIR (bench/numbered by default, the committed set):
trazor-pic's first path and unique (best of --repeat runs), the DFS's first
path and unique (one run), each bounded by --timeout seconds, and prints a table
by group and size. It checks the answers: unique must find exactly one path,
and the first paths of trazor-pic and of the DFS (where it ends) must agree.

generate makes the set from the seed: per board a random covering path, its
numbers (1 its first square, K its last), on the large boards some walls
across steps the path does not take, then a wall across the first step off
the path of the second path that trazor-pic solve --unique finds, until one
path is left; a board needing more walls, or whose question takes longer
than GEN_TIMEOUT, is dropped for the next try. Each board has a generator of
its own seeded by the seed, its size and its number, and the second path is
the one after the first in the turning order whoever answers, so the boards
depend on the seed alone (given a binary that answers within the bound).
  published: 6 x 6, 7 x 7, 8 x 8, 4-20 numbers, at most 32 walls;
  large: 10 x 10 .. 16 x 16, 4-8 numbers, 20-80 walls.
The made boards are trazor-pic's own, by the command MADE_COMMAND (numbers
4-8 by the board's index, its seed the index + 1), so they are the same for
the same trazor-pic (its maker asks the SAT engine for a second path, and a
newer engine may find another):
  made: 12 x 12 (at most 40 walls), 14 x 14 (60), 16 x 16 (80).
"""
import argparse
import concurrent.futures
import os
import random
import statistics
import subprocess
import sys
import time

DIRS = {'d': (0, 1), 'e': (-1, 0), 's': (0, -1), 'x': (1, 0)}
# (group, size, numbers low, numbers high, walls placed at random low, high, most walls)
KINDS = [('published', n, 4, 20, 0, 0, 32) for n in (6, 7, 8)] + \
        [('large', n, 4, 8, 20, 30, 80) for n in (10, 12)] + \
        [('large', n, 4, 8, 40, 55, 80) for n in (14, 16)]
# (size, walls between squares at most) of the boards trazor-pic generate makes.
MADE = [(12, 40), (14, 60), (16, 80)]
MADE_COMMAND = 'generate {n} {n} --numbers {numbers} --walls-between {walls} --seed {seed} -o {out}'
# A board whose unique question takes longer while it is made is given up.
GEN_TIMEOUT = 20


def random_path(n, rng):
    """A random covering path: random walks, fewest onward moves first."""
    while True:
        start = (rng.randrange(n), rng.randrange(n))
        path, seen = [start], {start}

        def onward(sq):
            out = []
            for dr, dc in DIRS.values():
                nxt = (sq[0] + dr, sq[1] + dc)
                if 0 <= nxt[0] < n and 0 <= nxt[1] < n and nxt not in seen:
                    out.append(nxt)
            return out
        while len(path) < n * n:
            nxt = onward(path[-1])
            if not nxt:
                break
            rng.shuffle(nxt)
            nxt.sort(key=lambda s: len(onward(s)))
            path.append(nxt[0])
            seen.add(nxt[0])
        if len(path) == n * n:
            return path


def text(n, path, numbers, walls):
    rows = [['.'] * n for _ in range(n)]
    r, c = path[0]
    rows[r][c] = 'S'
    out = ''.join(''.join(row) + '\n' for row in rows)
    for k, idx in enumerate(numbers[1:], start=2):
        r, c = path[idx]
        out += f'{k} at {r + 1}:{c + 1}\n'
    for (a, b) in walls:
        out += f'wall {a[0] + 1}:{a[1] + 1} {b[0] + 1}:{b[1] + 1}\n'
    return out


def run(cmd, timeout):
    """(completed process or None on timeout, seconds)."""
    t = time.perf_counter()
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, timeout
    return r, time.perf_counter() - t


def edges_off(n, path):
    on_path = {frozenset((path[i], path[i + 1])) for i in range(len(path) - 1)}
    out = []
    for r in range(n):
        for c in range(n):
            for nxt in ((r, c + 1), (r + 1, c)):
                if nxt[0] < n and nxt[1] < n and frozenset(((r, c), nxt)) not in on_path:
                    out.append(((r, c), nxt))
    return out, on_path


def make_board(pic_bin, kind, rng, name):
    """The board's text, or None when it needs more walls than its kind allows."""
    _, n, lo, hi, pre_lo, pre_hi, most = kind
    k = rng.randint(lo, hi)
    path = random_path(n, rng)
    numbers = [0] + sorted(rng.sample(range(1, n * n - 1), k - 2)) + [n * n - 1]
    off, on_path = edges_off(n, path)
    walls = sorted(rng.sample(off, rng.randint(pre_lo, pre_hi)))
    while True:
        board = text(n, path, numbers, walls)
        with open(name, 'w') as f:
            f.write(board)
        r, _ = run([pic_bin, 'solve', '--unique', name], GEN_TIMEOUT)
        if r is None:
            return None
        if r.returncode == 0:
            return board
        if r.returncode != 3 or len(walls) >= most:
            return None
        sq, placed = path[0], False
        for ch in r.stdout.split('\n')[2].split(': ')[1]:
            dr, dc = DIRS[ch]
            nxt = (sq[0] + dr, sq[1] + dc)
            if frozenset((sq, nxt)) not in on_path:
                walls.append(tuple(sorted((sq, nxt))))
                placed = True
                break
            sq = nxt
        if not placed:
            return None


def generate_one(pic_bin, kind, seed, index, out):
    """Board `index` of the kind's size, from a generator of its own."""
    group, n = kind[0], kind[1]
    rng = random.Random(f'{seed}-{group}-{n}-{index}')
    name = os.path.join(out, f'{group}-{n}-{index}.txt')
    while True:
        board = make_board(pic_bin, kind, rng, name)
        if board is not None:
            return name, board


def generate_made(pic_bin, n, walls, index, out):
    """Board `index` of trazor-pic generate at n x n."""
    name = os.path.join(out, f'made-{n}-{index}.txt')
    words = MADE_COMMAND.format(n=n, numbers=4 + index % 5, walls=walls, seed=index + 1,
                                out=name).split()
    subprocess.run([pic_bin, *words, '--force'], check=True, capture_output=True)
    with open(name) as f:
        return name, f.read()


def generate(args):
    pic_bin = os.path.join(args.build, 'trazor-pic')
    counts = dict(zip(('published', 'large', 'made'), map(int, args.count.split(','))))
    os.makedirs(args.out, exist_ok=True)
    sizes = {int(x) for x in args.sizes.split(',')} if args.sizes else None
    jobs = [(kind, i) for kind in KINDS if not sizes or kind[1] in sizes
            for i in range(counts[kind[0]])]
    made = [(n, walls, i) for n, walls in MADE if not sizes or n in sizes
            for i in range(counts.get('made', 0) * (2 if n == 16 else 1))]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(generate_one, pic_bin, kind, args.seed, i, args.out)
                   for kind, i in jobs]
        futures += [pool.submit(generate_made, pic_bin, n, walls, i, args.out)
                    for n, walls, i in made]
        for future in futures:
            name, board = future.result()
            numbers = sum(1 for line in board.splitlines() if ' at ' in line) + 1
            print(f'{name}: {numbers} numbers, {board.count("wall")} walls', flush=True)


def first_path(stdout):
    for line in stdout.splitlines():
        if 'first path: ' in line:
            return line.split('first path: ')[1]
        if line.startswith('path 1: '):
            return line[len('path 1: '):]
    return None


def time_pic(pic_bin, name, repeat, timeout):
    """The first path's and unique's runs and their best times; a run past
    the timeout is not repeated."""
    best = [timeout, timeout]
    runs = [None, None]
    for i, args in enumerate(([], ['--unique'])):
        for _ in range(repeat):
            r, t = run([pic_bin, 'solve', *args, name], timeout)
            if r is None:
                break
            runs[i], best[i] = r, min(best[i], t)
    return runs[0], runs[1], best[0], best[1]


def time_dfs(dfs_bin, name, timeout):
    r1, t1 = run([dfs_bin, name], timeout)
    r2, t2 = run([dfs_bin, '--unique', name], timeout)
    return r1, r2, t1, t2


def ms(t, timeout=None):
    if timeout is not None and t >= timeout:
        return f'>{timeout:g} s'
    return f'{t * 1000:.1f}' if t < 10 else f'{t:.1f} s'


def summary(times, timeout=None):
    if not times:
        return '-'
    med, top = statistics.median(times), max(times)
    out = f'{ms(med, timeout)} / {ms(top, timeout)}'
    if timeout is not None:
        out += f' ({sum(t >= timeout for t in times)} t/o)'
    return out


def run_bench(args):
    pic_bin = os.path.join(args.build, 'trazor-pic')
    dfs_bin = os.path.join(args.build, 'bench', 'numbered_dfs')
    names = sorted(f for f in os.listdir(args.boards) if f.endswith('.txt'))
    rows, faults = {}, 0
    dfs_runs = {}
    if not args.no_dfs:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = {name: pool.submit(time_dfs, dfs_bin, os.path.join(args.boards, name),
                                         args.timeout) for name in names}
            dfs_runs = {name: f.result() for name, f in futures.items()}
    for name in names:
        path = os.path.join(args.boards, name)
        group, n, _ = name[:-4].split('-')
        first, unique, t1, t2 = time_pic(pic_bin, path, args.repeat, args.timeout)
        line = f'{name}: first {ms(t1, args.timeout)}, unique {ms(t2, args.timeout)}'
        ours = first_path(first.stdout) if first else None
        if unique and (unique.returncode != 0 or (ours and first_path(unique.stdout) != ours)):
            print(f'{name}: FAULT: unique says {unique.stdout.strip()!r}', flush=True)
            faults += 1
        row = rows.setdefault((group, int(n)), [[], [], [], []])
        row[0].append(t1)
        row[1].append(t2)
        if name in dfs_runs:
            d1, d2, u1, u2 = dfs_runs[name]
            row[2].append(u1)
            row[3].append(u2)
            line += f', dfs first {ms(u1, args.timeout)}, dfs unique {ms(u2, args.timeout)}'
            if d1 is not None and ours and first_path(d1.stdout) != ours:
                print(f'{name}: FAULT: the DFS\'s first path differs', flush=True)
                faults += 1
            if d2 is not None and 'exactly one path' not in d2.stdout:
                print(f'{name}: FAULT: the DFS finds {d2.stdout.strip()!r}', flush=True)
                faults += 1
        print(line, flush=True)
    print()
    print('| group | size | boards | first median / max (ms) | unique median / max (ms) '
          '| DFS first median / max | DFS unique median / max |')
    print('|---|---|---|---|---|---|---|')
    for (group, n), (f, u, d1, d2) in sorted(rows.items(), key=lambda kv: (['published', 'large', 'made'].index(kv[0][0]), kv[0][1])):
        print(f'| {group} | {n}x{n} | {len(f)} | {summary(f, args.timeout)} | {summary(u, args.timeout)} '
              f'| {summary(d1, args.timeout)} | {summary(d2, args.timeout)} |')
    allf = [t for v in rows.values() for t in v[0]]
    allu = [t for v in rows.values() for t in v[1]]
    print(f'all: {len(allf)} boards; first {summary(allf, args.timeout)} ms; '
          f'unique {summary(allu, args.timeout)} ms')
    return 1 if faults else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    sub = parser.add_subparsers(dest='command', required=True)
    g = sub.add_parser('generate')
    g.add_argument('build')
    g.add_argument('--seed', default='1')
    g.add_argument('--out', default=os.path.join(here, 'numbered'))
    g.add_argument('--count', default='8,4,4',
                   help='boards per size: published,large,made (made 16 x 16: twice as many)')
    g.add_argument('--sizes', help='only these sizes, as 6,7,8')
    g.add_argument('--jobs', type=int, default=4, help='boards made at once')
    r = sub.add_parser('run')
    r.add_argument('build')
    r.add_argument('--boards', default=os.path.join(here, 'numbered'))
    r.add_argument('--timeout', type=float, default=20)
    r.add_argument('--repeat', type=int, default=3)
    r.add_argument('--jobs', type=int, default=4, help='DFS runs at once')
    r.add_argument('--no-dfs', action='store_true')
    args = parser.parse_args()
    sys.exit(generate(args) if args.command == 'generate' else run_bench(args))


if __name__ == '__main__':
    main()
