"""Counts of numbered puzzles by trazor-pic solve --count: open n x n rooms
with n / 2 walls between squares and an end, seeded, counted by the sweep (the
default) and by the search (TRAZOR_MEMORY=0 leaves the count to it), each
timed as a whole process (start-up included) and bounded by TIMEOUT seconds.
Where both finish the counts must be the same.

    python3 bench/ruled_count.py build/trazor-pic [SEED]
"""
import os
import random
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30
SIDES = [6, 7, 8, 9, 10, 12, 14, 16]


def room(n, rng):
    # The start in the corner, n / 2 walls between side-by-side squares, and an
    # end of the colour a covering path ends on.
    text = ''.join(('S' if r == 0 else '.') + '.' * (n - 1) + '\n' for r in range(n))
    far = (n * n - 1) % 2
    ends = [(r, c) for r in range(n) for c in range(n) if (r + c) % 2 == far and (r, c) != (0, 0)]
    r, c = rng.choice(ends)
    text += f'end at {r + 1}:{c + 1}\n'
    walls = set()
    while len(walls) < n // 2:
        r, c = rng.randrange(n), rng.randrange(n)
        down = rng.random() < 0.5
        if (down and r + 1 < n) or (not down and c + 1 < n):
            walls.add((r, c, down))
    for r, c, down in sorted(walls):
        other = (r + 2, c + 1) if down else (r + 1, c + 2)
        text += f'wall {r + 1}:{c + 1} {other[0]}:{other[1]}\n'
    return text


def count(pic_bin, name, env):
    t = time.perf_counter()
    try:
        r = subprocess.run([pic_bin, 'solve', '--count', name], capture_output=True, text=True,
                           timeout=TIMEOUT, env=env)
    except subprocess.TimeoutExpired:
        return None, None
    return r.stdout.split(': ')[-1].split()[0], time.perf_counter() - t


def main():
    pic_bin = sys.argv[1]
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    searched_env = dict(os.environ, TRAZOR_MEMORY='0')
    print('%-6s %24s %10s %12s' % ('room', 'paths', 'sweep ms', 'search ms'))
    with tempfile.TemporaryDirectory() as folder:
        for n in SIDES:
            name = os.path.join(folder, f'room-{n}.txt')
            with open(name, 'w') as f:
                f.write(room(n, rng))
            swept, t_sweep = count(pic_bin, name, os.environ)
            walked, t_search = count(pic_bin, name, searched_env)
            if walked is not None and swept != walked:
                sys.exit(f'{name}: the sweep counts {swept}, the search {walked}')
            shown = '>%d' % (TIMEOUT * 1000) if t_search is None else '%.1f' % (t_search * 1000)
            print('%-6s %24s %10.1f %12s' % (f'{n}x{n}', swept, t_sweep * 1000, shown), flush=True)


main()
