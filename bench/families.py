#!/usr/bin/env python3
"""Four generated families of pictures, and a runner that times trazor and
the answer-set solver clasp on them in the same run.

  families.py generate          writes bench/families/<family>/ again
  families.py run BUILD [opts]  times every picture (BUILD: the build folder
                                or the trazor binary); see --help

The first three families are a seeded sweep of each from 12 x 12 to 31 x 38
floor squares inside the frame (31 x 38 fills the largest file, 32 squares by
39 lines, so its frame has no right column and no bottom line):

  walked  the squares of one random walk from beside the start square, so
          the picture has at least that path;
  pocket  the same walk plus one floor square that touches it on one side
          only (that square can only be the far end);
  walls   random walls (4-14%), repaired: every floor square has two or more
          open neighbours, the floor and the start are one region, and the
          colours of a chessboard balance, so that the counts of the colours
          alone do not rule out a path.

The fourth sweeps from 25 x 30 to 31 x 38, the large pictures on which the
first path is hardest to find in the turning order:

  rooms   an open room with 0-10 single walls scattered in it and the start
          anywhere, the colours balanced and the floor one region; on some
          seeds one wall shuts a corner square off into a pocket of the
          colour that cannot end the path, so they have none.

Four more from 20 x 24 to 31 x 38, the shapes of the large pictures on
which the first path or the verdict was slow:

  spirals rings of walls inside one another, each ring opened at one
          corner (the corners turn in turn), so that the floor is one
          corridor winding inward, 1-3 squares wide;
  combs   teeth of walls from one side, 1-3 squares apart, over a spine
          along the other side;
  mazes   a maze carved depth first in cells of 1 or 2 squares, with none,
          a tenth or a third of its inner walls knocked out afterwards;
  open    open rooms as the rooms family, with 0-12 walls.

Each is repaired as the walls family is (one region, the colours balanced).
The runner also times the pictures of bench/puzzles (the `puzzles` family)
and of bench/fixtures (`fixtures`: pictures an issue was about).
For every picture it runs `trazor -c FILE`, `trazor FILE` and
`gringo path.lp FACTS | clasp`, each under a timeout; it checks that the
first path printed is a covering path and that the verdicts agree, and
prints a table per family with the max, the median and how many pictures
meet the targets (-c under 0.2 s, the first path under 1 s), and at the end
one line per family of the max and median of each. On the rooms, the open
rooms and the fixtures, where trazor_bench is built beside trazor, it also
prints the SAT engine's time to find any path and the first path's time as
a multiple of it, both measured inside trazor_bench (`trazor_bench --engine
FILE`). --threads sets TRAZOR_THREADS and --pin runs trazor under taskset.
"""
import argparse
import concurrent.futures
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
import make_puzzles  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FAMILY_DIR = os.path.join(HERE, 'families')
PUZZLE_DIR = os.path.join(HERE, 'puzzles')
ENCODING = os.path.join(HERE, 'path.lp')

SIZES = ((12, 12), (16, 16), (20, 20), (24, 24), (28, 28), (31, 38))
SEEDS = 5
FAMILIES = ('walked', 'pocket', 'walls', 'rooms', 'spirals', 'combs', 'mazes', 'open')
SHAPE_SIZES = ((20, 24), (25, 30), (31, 38))
OPEN_SIZES = ((24, 28), (28, 34), (31, 38))
OPEN_WALLS = 13  # 0-12 walls
# The families whose pictures also get the engine's time to any path.
ENGINE_FAMILIES = ('rooms', 'open', 'fixtures')
FIXTURE_DIR = os.path.join(HERE, 'fixtures')
ROOM_SIZES = ((25, 30), (27, 32), (29, 34), (30, 36), (30, 37), (31, 37), (31, 38))
ROOM_SEEDS = 11  # the seed is also the number of walls
CHECK_TARGET_MS = 200
PATH_TARGET_MS = 1000

STEP = {'d': (0, 1), 'e': (-1, 0), 's': (0, -1), 'x': (1, 0)}
SIDES = ((0, 1), (-1, 0), (0, -1), (1, 0))


# ---- Pictures -------------------------------------------------------------

class Picture:
    """The squares of a puzzle file: floor squares and the start, as (row,
    column) with row 0 the first line."""

    def __init__(self, floor, start, lines, widest):
        self.floor = floor
        self.start = start
        self.lines = lines
        self.widest = widest

    def open_squares(self):
        return self.floor | {self.start}

    def size(self):
        rows = [r for r, _ in self.floor]
        cols = [c for _, c in self.floor]
        return max(cols) - min(cols) + 1, max(rows) - min(rows) + 1


def parse_picture(data):
    """Reads a puzzle file's bytes as trazor does: two bytes a square from the
    start of the line, a row ends at the first byte that is not 0x81; the
    last start character is the start. Raises ValueError for what trazor
    refuses."""
    floor, start, widest = set(), None, 0
    lines = data.split(b'\n')
    if lines and lines[-1] == b'':
        lines.pop()
    for row, line in enumerate(lines):
        col = 0
        while 2 * col < len(line) and line[2 * col] == 0x81:
            kind = line[2 * col + 1] if 2 * col + 1 < len(line) else None
            if kind == 0x40:
                if row == 0 or col == 0:
                    raise ValueError('floor square on the border')
                floor.add((row, col))
            elif kind == 0x9F:
                start = (row, col)
            elif kind != 0xA1:
                raise ValueError('unknown square')
            col += 1
        widest = max(widest, col)
    if len(lines) > 39 or widest > 32:
        raise ValueError('too large')
    if start is None or not floor:
        raise ValueError('no start square or no floor square')
    floor.discard(start)
    return Picture(floor, start, len(lines), widest)


def read_picture(path):
    with open(path, 'rb') as f:
        return parse_picture(f.read())


def path_fault(picture, letters):
    """None when the letters walk from the start over every floor square
    exactly once by legal steps, else what is wrong."""
    row, col = picture.start
    seen = set()
    for i, letter in enumerate(letters):
        if letter not in STEP:
            return 'letter %r at move %d' % (letter, i + 1)
        row, col = row + STEP[letter][0], col + STEP[letter][1]
        if (row, col) not in picture.floor:
            return 'move %d leaves the floor at %d,%d' % (i + 1, row, col)
        if (row, col) in seen:
            return 'move %d enters %d,%d again' % (i + 1, row, col)
        seen.add((row, col))
    if len(seen) != len(picture.floor):
        return 'covers %d of %d floor squares' % (len(seen), len(picture.floor))
    return None


def edges_fault(picture, edges):
    """None when the edges (pairs of squares) are a covering path from the
    start, else what is wrong."""
    squares = picture.open_squares()
    links = {sq: [] for sq in squares}
    for a, b in edges:
        if a not in squares or b not in squares or abs(a[0] - b[0]) + abs(a[1] - b[1]) != 1:
            return 'edge %s-%s is no step between open squares' % (a, b)
        links[a].append(b)
        links[b].append(a)
    if len(edges) != len(picture.floor):
        return '%d edges for %d floor squares' % (len(edges), len(picture.floor))
    prev, here, walked = None, picture.start, 1
    if len(links[here]) != 1:
        return 'the start has %d edges' % len(links[here])
    while True:
        onward = [sq for sq in links[here] if sq != prev]
        if not onward:
            break
        if len(onward) > 1:
            return 'the path forks at %s' % (here,)
        prev, here = here, onward[0]
        walked += 1
        if walked > len(squares):
            return 'the path runs in a loop'
    if walked != len(squares):
        return 'the path from the start reaches %d of %d squares' % (walked, len(squares))
    return None


def colour_balanced(picture):
    """Whether the colours allow a covering path: the path alternates colours
    from the start, so the floor holds as many squares of the start's colour
    as of the other, or one fewer."""
    own = (picture.start[0] + picture.start[1]) % 2
    same = sum((r + c) % 2 == own for r, c in picture.floor)
    return len(picture.floor) - same - same in (0, 1)


# ---- Generators -----------------------------------------------------------

def write_picture(path, grid):
    with open(path, 'wb') as out:
        for line in make_puzzles.text(grid):
            out.write(b''.join(make_puzzles.GLYPH[c] for c in line) + b'\n')


def walk_grid(seed, width, height):
    """A walk-built picture (a grid of '#', '.', 'S' with its whole frame)
    that fills at least half its area, or the largest of many tries: the walk
    mostly steps to the free square with the fewest free neighbours; on most
    seeds some steps are random, and such walks often get stuck early."""
    wander = (0, 2, 4, 7, 10)[seed % 5]
    best = None
    for attempt in range(200):
        lines = make_puzzles.walked(seed * 1000 + attempt, width * height, wander,
                                    width=width, height=height)
        grid = make_puzzles.framed(width, height, '#')
        for r, line in enumerate(lines):
            grid[r][:len(line)] = line
        filled = sum(line.count('.') for line in lines)
        if best is None or filled > best[0]:
            best = filled, grid
        if filled * 2 >= width * height:
            break
    return best[1]


def open_neighbours(grid, r, c):
    return sum(grid[r + dr][c + dc] != '#' for dr, dc in SIDES)


def add_pocket(grid, seed, width, height):
    """Opens one wall square that touches the walk on one side only and not
    the start; None when there is no such square."""
    sites = [(r, c) for r in range(1, height + 1) for c in range(1, width + 1)
             if grid[r][c] == '#' and open_neighbours(grid, r, c) == 1
             and 'S' not in (grid[r + dr][c + dc] for dr, dc in SIDES)]
    if not sites:
        return None
    r, c = random.Random(seed).choice(sites)
    grid = [row[:] for row in grid]
    grid[r][c] = '.'
    return grid


def region(grid, first):
    seen, todo = {first}, [first]
    while todo:
        r, c = todo.pop()
        for dr, dc in SIDES:
            sq = (r + dr, c + dc)
            if sq not in seen and grid[sq[0]][sq[1]] != '#':
                seen.add(sq)
                todo.append(sq)
    return seen


def walls_grid(seed, width, height, percent):
    """Random walls, repaired as the family requires; retried with another
    seed in the rare case that the colours cannot be balanced by opening a
    wall square."""
    for attempt in range(100):
        rng = random.Random(seed * 100 + attempt)
        grid = make_puzzles.framed(width, height)
        inside = [(r, c) for r in range(1, height + 1) for c in range(1, width + 1)]
        for r, c in inside:
            if rng.random() * 100 < percent:
                grid[r][c] = '#'
        # Every floor square needs two open neighbours: wall up the squares
        # with fewer until none is left (walling a leaf splits nothing).
        changed = True
        while changed:
            changed = False
            for r, c in inside:
                if grid[r][c] == '.' and open_neighbours(grid, r, c) < 2:
                    grid[r][c] = '#'
                    changed = True
        # One region: keep the largest, the start on one of its squares.
        regions, seen = [], set()
        for sq in inside:
            if grid[sq[0]][sq[1]] == '.' and sq not in seen:
                regions.append(region(grid, sq))
                seen |= regions[-1]
        keep = max(regions, key=len)
        for r, c in inside:
            if (r, c) not in keep:
                grid[r][c] = '#'
        sr, sc = rng.choice(sorted(keep))
        grid[sr][sc] = 'S'
        # Balance the colours by opening wall squares of the missing colour
        # beside two open squares: that keeps every other property.
        own = (sr + sc) % 2
        while True:
            floor = [(r, c) for r, c in inside if grid[r][c] == '.']
            surplus = sum((r + c) % 2 != own for r, c in floor) * 2 - len(floor)
            if surplus in (0, 1):
                return grid
            wanted = own if surplus > 1 else 1 - own
            sites = [(r, c) for r, c in inside if grid[r][c] == '#' and (r + c) % 2 == wanted
                     and open_neighbours(grid, r, c) >= 2]
            if not sites:
                break
            r, c = rng.choice(sites)
            grid[r][c] = '.'
    raise RuntimeError('no balanced picture for seed %d' % seed)


def room_grid(seed, width, height, walls=None):
    """An open room with `seed % ROOM_SEEDS` single walls (or `walls`), none
    touching another, and the start on a random square, drawn until the
    colours balance and the floor is one region. On seeds 3 and 7 of the
    rooms family the first wall shuts off the corner square of the colour
    that cannot end the path."""
    pocket = walls is None and seed % ROOM_SEEDS in (3, 7)
    walls = seed % ROOM_SEEDS if walls is None else walls
    inside = [(r, c) for r in range(1, height + 1) for c in range(1, width + 1)]
    for attempt in range(1000):
        rng = random.Random(seed * 1000 + attempt)
        grid = make_puzzles.framed(width, height)
        placed = []
        if pocket:
            corner = rng.choice([(1, 1), (1, width), (height, 1), (height, width)])
            r, c = corner
            placed.append((r, c + 1 if c == 1 else c - 1))
        while len(placed) < walls:
            r, c = rng.choice(inside)
            if all(abs(r - pr) > 1 or abs(c - pc) > 1 for pr, pc in placed):
                placed.append((r, c))
        for r, c in placed:
            grid[r][c] = '#'
        sr, sc = rng.choice([sq for sq in inside if grid[sq[0]][sq[1]] == '.'])
        grid[sr][sc] = 'S'
        pic = parse_picture(b''.join(b''.join(make_puzzles.GLYPH[ch] for ch in line) + b'\n'
                                     for line in make_puzzles.text(grid)))
        if not colour_balanced(pic) or len(region(grid, (sr, sc))) != len(pic.floor) + 1:
            continue
        if pocket and not corner_cannot_end(pic, corner):
            continue
        return grid
    raise RuntimeError('no room for seed %d' % seed)


def repaired(grid, rng):
    """The grid made one region with the start on it and balanced colours,
    as walls_grid repairs its pictures; None when the colours cannot be
    balanced by opening wall squares."""
    height, width = len(grid) - 2, len(grid[0]) - 2
    inside = [(r, c) for r in range(1, height + 1) for c in range(1, width + 1)]
    regions, seen = [], set()
    for sq in inside:
        if grid[sq[0]][sq[1]] == '.' and sq not in seen:
            regions.append(region(grid, sq))
            seen |= regions[-1]
    keep = max(regions, key=len)
    for r, c in inside:
        if (r, c) not in keep:
            grid[r][c] = '#'
    sr, sc = rng.choice(sorted(keep))
    grid[sr][sc] = 'S'
    own = (sr + sc) % 2
    while True:
        floor = [(r, c) for r, c in inside if grid[r][c] == '.']
        surplus = sum((r + c) % 2 != own for r, c in floor) * 2 - len(floor)
        if surplus in (0, 1):
            return grid
        wanted = own if surplus > 1 else 1 - own
        sites = [(r, c) for r, c in inside if grid[r][c] == '#' and (r + c) % 2 == wanted
                 and open_neighbours(grid, r, c) >= 2]
        if not sites:
            return None
        r, c = rng.choice(sorted(sites))
        grid[r][c] = '.'


def spiral_grid(seed, width, height, gap):
    """Rings of walls `gap` squares apart inside the frame, each opened at
    one corner, the corners turning in turn."""
    for attempt in range(100):
        rng = random.Random(seed * 100 + attempt)
        grid = make_puzzles.framed(width, height)
        top, left, bottom, right = gap + 1, gap + 1, height - gap, width - gap
        corner = 0
        while bottom - top >= 2 and right - left >= 2:
            ring = [(top, c) for c in range(left, right + 1)] + \
                   [(bottom, c) for c in range(left, right + 1)] + \
                   [(r, left) for r in range(top, bottom + 1)] + \
                   [(r, right) for r in range(top, bottom + 1)]
            for r, c in ring:
                grid[r][c] = '#'
            # The opening: `gap` squares beside the corner of this turn.
            r0 = top if corner in (0, 1) else bottom
            c0 = left if corner in (0, 3) else right
            for k in range(1, gap + 1):
                grid[r0][c0 + (k if c0 == left else -k)] = '.'
            corner = (corner + 1) % 4
            top, left, bottom, right = top + gap + 1, left + gap + 1, bottom - gap - 1, \
                right - gap - 1
        done = repaired(grid, rng)
        if done:
            return done
    raise RuntimeError('no spiral for seed %d' % seed)


def comb_grid(seed, width, height, gap):
    """Teeth of walls `gap` squares apart from the top, over a spine of
    `gap` rows along the bottom."""
    for attempt in range(100):
        rng = random.Random(seed * 100 + attempt)
        grid = make_puzzles.framed(width, height)
        for c in range(gap + 1, width + 1, gap + 1):
            for r in range(1, height - gap + 1):
                grid[r][c] = '#'
        done = repaired(grid, rng)
        if done:
            return done
    raise RuntimeError('no comb for seed %d' % seed)


def maze_grid(seed, width, height, cell, knocked):
    """A maze carved depth first in cells of `cell` squares with walls of
    one between them; then `knocked` percent of the walls left between two
    cells are knocked out."""
    for attempt in range(100):
        rng = random.Random(seed * 100 + attempt)
        grid = make_puzzles.framed(width, height, '#')
        step = cell + 1
        cells = [(r, c) for r in range(1, height - cell + 2, step)
                 for c in range(1, width - cell + 2, step)]
        cell_set = set(cells)
        for r, c in cells:
            for dr in range(cell):
                for dc in range(cell):
                    grid[r + dr][c + dc] = '.'

        def open_between(a, b):
            (r1, c1), (r2, c2) = a, b
            if r1 == r2:
                for dr in range(cell):
                    grid[r1 + dr][min(c1, c2) + cell] = '.'
            else:
                for dc in range(cell):
                    grid[min(r1, r2) + cell][c1 + dc] = '.'

        first = rng.choice(cells)
        todo, seen = [first], {first}
        while todo:
            here = todo[-1]
            nexts = [(here[0] + dr * step, here[1] + dc * step) for dr, dc in SIDES]
            nexts = [n for n in nexts if n in cell_set and n not in seen]
            if not nexts:
                todo.pop()
                continue
            there = rng.choice(nexts)
            open_between(here, there)
            seen.add(there)
            todo.append(there)
        for a in cells:
            for b in ((a[0], a[1] + step), (a[0] + step, a[1])):
                if b in cell_set and rng.random() * 100 < knocked:
                    open_between(a, b)
        done = repaired(grid, rng)
        if done:
            return done
    raise RuntimeError('no maze for seed %d' % seed)


def corner_cannot_end(picture, corner):
    """Whether the corner square, a dead end that only a far end can be, has
    the other colour than the square a covering path ends on: the path takes
    the colours in turn from the start's."""
    own = (picture.start[0] + picture.start[1]) % 2
    squares = len(picture.floor) + 1
    end_colour = own ^ ((squares - 1) & 1)
    return corner != picture.start and (corner[0] + corner[1]) % 2 != end_colour


def family_pictures():
    """Every picture of the four families: (family, name, grid)."""
    for index, (width, height) in enumerate(SIZES):
        for seed in range(SEEDS):
            tag = '%dx%d-%d' % (width, height, seed)
            # The pocket picture is the walked one plus its pocket, so take
            # the first walk that leaves room for one.
            for shift in range(100):
                walk = walk_grid(index * 10 + seed + 1000 * shift, width, height)
                pocket = add_pocket(walk, index * 10 + seed, width, height)
                if pocket:
                    break
            yield 'walked', 'walked-' + tag, walk
            yield 'pocket', 'pocket-' + tag, pocket
            percent = 4 + 10 * seed / (SEEDS - 1)
            yield 'walls', 'walls-' + tag, walls_grid(index * 10 + seed, width, height, percent)
    for index, (width, height) in enumerate(ROOM_SIZES):
        for seed in range(ROOM_SEEDS):
            tag = '%dx%d-%d' % (width, height, seed)
            yield 'rooms', 'rooms-' + tag, room_grid(index * ROOM_SEEDS + seed, width, height)
    for index, (width, height) in enumerate(SHAPE_SIZES):
        for gap in (1, 2, 3):
            for seed in range(2):
                tag = '%dx%d-%d-%d' % (width, height, gap, seed)
                number = index * 10 + gap * 2 + seed
                yield 'spirals', 'spirals-' + tag, spiral_grid(number, width, height, gap)
                yield 'combs', 'combs-' + tag, comb_grid(number, width, height, gap)
        for cell in (1, 2):
            for knocked in (0, 10, 33):
                tag = '%dx%d-%d-%d' % (width, height, cell, knocked)
                yield 'mazes', 'mazes-' + tag, maze_grid(index * 100 + cell * 10 + knocked,
                                                         width, height, cell, knocked)
    for index, (width, height) in enumerate(OPEN_SIZES):
        for walls in range(OPEN_WALLS):
            tag = '%dx%d-%d' % (width, height, walls)
            yield 'open', 'open-' + tag, room_grid(5000 + index * OPEN_WALLS + walls, width,
                                                   height, walls)


def generate(folder):
    for family in FAMILIES:
        os.makedirs(os.path.join(folder, family), exist_ok=True)
    for family, name, grid in family_pictures():
        write_picture(os.path.join(folder, family, name + '.txt'), grid)


# ---- Runner ---------------------------------------------------------------

class Result:
    def __init__(self):
        self.check_ms = self.path_ms = self.clasp_ms = None  # None: timed out
        self.check = self.path = self.clasp = None  # True, False or None
        self.faults = []
        # The SAT engine's time to find any path, and the first path's time,
        # both inside trazor_bench (rooms family only, where it is built).
        self.engine_ms = self.inner_path_ms = None

    def ratio(self):
        """The first path's time over the engine's time to find any path,
        on a picture with a path; None without both."""
        if not self.path or self.engine_ms is None or self.inner_path_ms is None:
            return None
        return self.inner_path_ms / max(self.engine_ms, 0.001)


# How trazor runs: the threads it is given (TRAZOR_THREADS, None: its
# default) and the processors it is pinned to (taskset -c, None: any).
RUN_THREADS = None
RUN_PIN = None


def trazor_argv(argv):
    return ['taskset', '-c', RUN_PIN] + argv if RUN_PIN else argv


def trazor_env():
    env = dict(os.environ)
    if RUN_THREADS:
        env['TRAZOR_THREADS'] = str(RUN_THREADS)
    return env


def timed(argv, timeout):
    """(milliseconds, standard output, exit status) of one run, or (None,
    None, None) past the timeout."""
    begin = time.perf_counter()
    try:
        done = subprocess.run(trazor_argv(argv), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout, env=trazor_env())
    except subprocess.TimeoutExpired:
        return None, None, None
    return (time.perf_counter() - begin) * 1000, done.stdout.decode('latin-1'), done.returncode


def facts(picture):
    lines = ['start(%d,%d).' % picture.start]
    lines += ['floor(%d,%d).' % sq for sq in sorted(picture.floor)]
    return '\n'.join(lines) + '\n'


def run_clasp(picture, timeout, scratch, colours=False):
    """(milliseconds, verdict, model's edges) of gringo and clasp on the
    picture; (None, None, None) past the timeout."""
    fact_file = os.path.join(scratch, 'facts.lp')
    with open(fact_file, 'w') as out:
        out.write(facts(picture))
    begin = time.perf_counter()
    options = ['-c', 'colours=1'] if colours else []
    gringo = subprocess.Popen(['gringo', ENCODING, fact_file] + options, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    clasp = subprocess.Popen(['clasp'], stdin=gringo.stdout, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    gringo.stdout.close()
    try:
        output, _ = clasp.communicate(timeout=timeout)
        ms = (time.perf_counter() - begin) * 1000
    except subprocess.TimeoutExpired:
        clasp.kill()
        clasp.communicate()
        return None, None, None
    finally:
        gringo.kill()
        gringo.wait()
    text = output.decode()
    if 'UNSATISFIABLE' in text:
        return ms, False, None
    if 'SATISFIABLE' not in text:
        raise RuntimeError('clasp gave no verdict:\n' + text)
    return ms, True, parse_edges(text)


def parse_edges(text):
    """The edges of a model as clasp writes it: pairs of (row, column)."""
    return [((int(a), int(b)), (int(c), int(d)))
            for a, b, c, d in re.findall(r'edge\((\d+),(\d+),(\d+),(\d+)\)', text)]


def engine_times(bench, path, timeout):
    """(engine ms, first path ms) of trazor_bench --engine, or (None, None)."""
    _, out, status = timed([bench, '--engine', path], 3 * timeout)
    if out is None or status:
        return None, None
    words = out.split()
    return float(words[1]), float(words[2])


def measure(trazor, path, timeout, use_clasp, colours, bench=None):
    picture = read_picture(path)
    result = Result()
    if bench:
        result.engine_ms, result.inner_path_ms = engine_times(bench, path, timeout)
    result.check_ms, out, status = timed([trazor, '-c', path], timeout)
    if out is not None:
        result.check = out.endswith(' OK\n')
        if out not in (path + ' OK\n', path + ' Failed\n') or status:
            result.faults.append('-c wrote %r, status %d' % (out[:60], status))
    result.path_ms, out, status = timed([trazor, path], timeout)
    if out is not None:
        result.path = out != 'failed\n'
        lines = out.split('\n')
        if status:
            result.faults.append('first path: status %d' % status)
        if result.path:
            fault = path_fault(picture, lines[1]) if len(lines) == 3 and \
                lines[0] == 'OK[%s]' % path else 'wrote %r' % out[:60]
            if fault:
                result.faults.append('BAD FIRST PATH: ' + fault)
    if use_clasp:
        with tempfile.TemporaryDirectory() as scratch:
            result.clasp_ms, result.clasp, edges = run_clasp(picture, timeout, scratch, colours)
        if edges is not None:
            fault = edges_fault(picture, edges)
            if fault:
                result.faults.append('BAD CLASP MODEL: ' + fault)
    verdicts = {v for v in (result.check, result.path, result.clasp) if v is not None}
    if len(verdicts) > 1:
        result.faults.append('DISAGREE: -c %s, first path %s, clasp %s' % tuple(
            {True: 'path', False: 'none', None: '?'}[v]
            for v in (result.check, result.path, result.clasp)))
    return picture, result


def ms_text(ms, timeout):
    return '>%d' % (timeout * 1000) if ms is None else '%.1f' % ms


def summary(values, timeout):
    known = sorted(float('inf') if v is None else v for v in values)
    median = statistics.median_low(known)
    return [ms_text(None if v == float('inf') else v, timeout) for v in (known[-1], median)]


def print_table(family, rows, timeout, use_clasp):
    print('\n%s (%d pictures, timeout %g s)' % (family, len(rows), timeout))
    ratios = any(r.engine_ms is not None for _, _, r in rows)
    head = '%-22s %7s %5s %7s %9s %9s %9s' % ('picture', 'size', 'floor', 'verdict', '-c ms',
                                             'path ms', 'clasp ms')
    if ratios:
        head += ' %9s %6s' % ('engine ms', 'ratio')
    print(head)
    print('-' * len(head))
    for name, picture, result in rows:
        verdicts = {v for v in (result.check, result.path, result.clasp) if v is not None}
        verdict = '?' if not verdicts else '!' if len(verdicts) > 1 else \
            'path' if verdicts.pop() else 'none'
        print('%-22s %7s %5d %7s %9s %9s %9s%s%s' % (
            name, '%dx%d' % picture.size(), len(picture.floor), verdict,
            ms_text(result.check_ms, timeout), ms_text(result.path_ms, timeout),
            ms_text(result.clasp_ms, timeout) if use_clasp else '-',
            ratio_columns(result) if ratios else '',
            ''.join('  ' + f for f in result.faults)))
    results = [r for _, _, r in rows]
    columns = [[r.check_ms for r in results], [r.path_ms for r in results],
               [r.clasp_ms for r in results] if use_clasp else None]
    stats = [summary(c, timeout) if c else ['-', '-'] for c in columns]
    for label, i in (('max', 0), ('median', 1)):
        print('%-22s %7s %5s %7s %9s %9s %9s' % (label, '', '', '', stats[0][i], stats[1][i],
                                                 stats[2][i]))
    fast_check = sum(r.check_ms is not None and r.check_ms < CHECK_TARGET_MS for r in results)
    fast_path = sum(r.path_ms is not None and r.path_ms < PATH_TARGET_MS for r in results)
    under_second = sum(r.check_ms is not None and r.check_ms < 1000 and r.path_ms is not None
                       and r.path_ms < PATH_TARGET_MS for r in results)
    if ratios:
        known = sorted(r.ratio() for r in results if r.ratio() is not None)
        if known:
            print('first path / engine\'s any path (in trazor_bench), on %d pictures with a '
                  'path: median %.2f, max %.2f, under 5 on %d' % (
                      len(known), statistics.median_low(known), known[-1],
                      sum(k < 5 for k in known)))
    print('targets: -c < %d ms on %d of %d, first path < %d ms on %d of %d, '
          'both under 1 s on %d of %d' % (CHECK_TARGET_MS, fast_check, len(rows),
                                          PATH_TARGET_MS, fast_path, len(rows), under_second,
                                          len(rows)))
    sys.stdout.flush()


def print_summary(summaries, timeout):
    """One line per family: -c and the first path, max and median; where
    measured, the engine's any-path time and the first path's multiple of it."""
    print('\n%-9s %4s %9s %9s %9s %9s %9s %9s %7s %7s' % (
        'family', 'n', '-c max', '-c med', 'path max', 'path med', 'eng max', 'eng med',
        'x med', 'x max'))
    for family, results in summaries:
        check = summary([r.check_ms for r in results], timeout)
        path = summary([r.path_ms for r in results], timeout)
        engine = [r.engine_ms for r in results if r.engine_ms is not None]
        ratios = sorted(r.ratio() for r in results if r.ratio() is not None)
        print('%-9s %4d %9s %9s %9s %9s %9s %9s %7s %7s' % (
            family, len(results), check[0], check[1], path[0], path[1],
            '%.1f' % max(engine) if engine else '-',
            '%.1f' % statistics.median_low(engine) if engine else '-',
            '%.2f' % statistics.median_low(ratios) if ratios else '-',
            '%.2f' % ratios[-1] if ratios else '-'))
    sys.stdout.flush()


def ratio_columns(result):
    if result.engine_ms is None:
        return ' %9s %6s' % ('?', '?')
    ratio = result.ratio()
    return ' %9.1f %6s' % (result.engine_ms, '-' if ratio is None else '%.2f' % ratio)


def family_files(family):
    folder = PUZZLE_DIR if family == 'puzzles' else FIXTURE_DIR if family == 'fixtures' else \
        os.path.join(FAMILY_DIR, family)
    names = sorted(os.listdir(folder), key=natural_key)
    return [(name[:-4], os.path.join(folder, name)) for name in names if name.endswith('.txt')]


def natural_key(name):
    return [int(part) if part.isdigit() else part for part in re.split(r'(\d+)', name)]


def run(args):
    trazor = os.path.join(args.build, 'trazor') if os.path.isdir(args.build) else args.build
    if not os.access(trazor, os.X_OK):
        sys.exit('no trazor at %s' % trazor)
    use_clasp = not args.no_clasp
    missing = [tool for tool in ('gringo', 'clasp') if use_clasp and not which(tool)]
    if missing:
        sys.exit('%s not found: install Debian\'s gringo and clasp, or run with --no-clasp'
                 % ' and '.join(missing))
    # Beside the program in its build folder: the benchmark program, for the
    # engine's times on the rooms.
    trazor_bench = os.path.join(os.path.dirname(trazor), 'bench', 'trazor_bench')
    if not os.access(trazor_bench, os.X_OK):
        trazor_bench = None
    global RUN_THREADS, RUN_PIN
    RUN_THREADS, RUN_PIN = args.threads, args.pin
    print('trazor: %s; clasp: %s; %d cores, load %.1f; threads %s, pinned to %s' % (
        trazor, 'off' if not use_clasp else 'with the colour rule' if args.colours else
        'plain encoding', os.cpu_count(), os.getloadavg()[0], args.threads or 'default',
        args.pin or 'none'))
    faults = 0
    summaries = []
    begin = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for family in args.families:
            files = family_files(family)
            bench = trazor_bench if family in ENGINE_FAMILIES else None
            jobs = [pool.submit(measure, trazor, path, args.timeout, use_clasp,
                                args.colours, bench)
                    for _, path in files]
            rows = [(name,) + job.result() for (name, _), job in zip(files, jobs)]
            print_table(family, rows, args.timeout, use_clasp)
            summaries.append((family, [r for _, _, r in rows]))
            faults += sum(len(r.faults) for _, _, r in rows)
    print_summary(summaries, args.timeout)
    print('\n%d pictures in %.0f s, %d jobs at a time' % (
        sum(len(family_files(f)) for f in args.families), time.perf_counter() - begin, args.jobs))
    if faults:
        print('%d FAULTS: invalid paths or disagreeing verdicts, marked above' % faults)
        return 1
    return 0


def which(tool):
    return any(os.access(os.path.join(d, tool), os.X_OK)
               for d in os.environ.get('PATH', '').split(os.pathsep))


def main(argv):
    if argv[:1] == ['generate']:
        gen = argparse.ArgumentParser(prog='families.py generate',
                                      description='Writes the families\' pictures again.')
        gen.add_argument('--into', default=FAMILY_DIR, help='folder (default bench/families)')
        generate(gen.parse_args(argv[1:]).into)
        return 0
    if argv[:1] != ['run']:
        sys.exit(__doc__)
    timing = argparse.ArgumentParser(prog='families.py run',
                                     description='Times trazor and clasp on every picture.')
    timing.add_argument('build', help='the build folder or the trazor binary')
    timing.add_argument('--timeout', type=float, default=10, help='seconds per run (10)')
    timing.add_argument('--jobs', type=int, default=1,
                        help='pictures measured at the same time (1)')
    timing.add_argument('--no-clasp', action='store_true', help='time trazor alone')
    timing.add_argument('--threads', type=int, help='TRAZOR_THREADS for trazor (its default)')
    timing.add_argument('--pin', metavar='CPUS',
                        help='run trazor under taskset -c CPUS, such as 0,1 (not pinned)')
    timing.add_argument('--colours', action='store_true',
                        help='give clasp the colour rule as well (path.lp, colours=1)')
    timing.add_argument('families', nargs='*', metavar='family',
                        help='%s, puzzles, fixtures (all by default)' % ', '.join(FAMILIES))
    args = timing.parse_intermixed_args(argv[1:])
    for family in args.families:
        if family not in FAMILIES + ('puzzles', 'fixtures'):
            timing.error('no family %s' % family)
    args.families = args.families or list(FAMILIES) + ['puzzles', 'fixtures']
    return run(args)

if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
