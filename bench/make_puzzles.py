#!/usr/bin/env python3
"""Writes the benchmark's puzzle files into bench/puzzles (Shift-JIS).

Open rectangles from a corner and from inside, thin ones, random walls, and
walled pictures of up to 30 x 37 squares inside their frame. The random ones come
from fixed seeds, so the set is the same on every run.
"""
import os
import random
import sys

GLYPH = {'#': b'\x81\xa1', '.': b'\x81\x40', 'S': b'\x81\x9f'}
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'puzzles')


def write(name, rows):
    with open(os.path.join(HERE, name), 'wb') as out:
        for row in rows:
            out.write(b''.join(GLYPH[c] for c in row) + b'\n')


def framed(width, height, fill='.'):
    return [['#'] * (width + 2)] + [['#'] + [fill] * width + ['#'] for _ in range(height)] + [['#'] * (width + 2)]


def text(grid):
    """The picture's lines, cut to the 39 lines of 32 squares that a file may
    hold: a floor area of 31 x 38 keeps its frame only above and to the left."""
    return [''.join(row[:32]) for row in grid[:39]]


def open_rect(width, height, start_row, start_col):
    grid = framed(width, height)
    grid[start_row][start_col] = 'S'
    return text(grid)


def random_walls(seed, width, height, percent):
    rng = random.Random(seed)
    grid = framed(width, height)
    for r in range(1, height + 1):
        for c in range(1, width + 1):
            if rng.randrange(100) < percent:
                grid[r][c] = '#'
    grid[1][1] = 'S'
    return text(grid)


def walked(seed, length, wander, pockets=0, width=30, height=37):
    """The squares of one random walk that never crosses itself, from beside
    the start square: a picture with at least that one path. The walk mostly
    steps to the free square with the fewest free neighbours, so it fills
    rooms and leaves corridors; `wander` is the percentage of random steps.
    `pockets` floor squares are then added beside the walk, each touching it
    at one side only, which leaves the picture without a path when there are
    two or more. The walk stays within `width` x `height` squares."""
    rng = random.Random(seed)
    grid = framed(width, height, '#')
    row, col = rng.randint(1, height), rng.randint(1, width)
    grid[row][col] = 'S'

    def free(r, c):
        return 1 <= r <= height and 1 <= c <= width and grid[r][c] == '#'

    def sides(r, c):
        return [(r + dr, c + dc) for dr, dc in ((0, 1), (-1, 0), (0, -1), (1, 0))]

    for _ in range(length):
        options = [(r, c) for r, c in sides(row, col) if free(r, c)]
        if not options:
            break
        if rng.randrange(100) < wander:
            row, col = rng.choice(options)
        else:
            rng.shuffle(options)
            row, col = min(options, key=lambda sq: sum(free(*n) for n in sides(*sq)))
        grid[row][col] = '.'
    while pockets > 0:
        r, c = rng.randint(1, height), rng.randint(1, width)
        if free(r, c) and [grid[a][b] for a, b in sides(r, c)].count('.') == 1 and \
                'S' not in [grid[a][b] for a, b in sides(r, c)]:
            grid[r][c] = '.'
            pockets -= 1
    return text(grid)


def main():
    os.makedirs(HERE, exist_ok=True)
    for n in (4, 5, 6, 7):
        write('open%dc.txt' % n, open_rect(n, n, 1, 1))
    write('open5m.txt', open_rect(5, 5, 3, 3))
    write('open6m.txt', open_rect(6, 6, 3, 4))
    write('open7m.txt', open_rect(7, 7, 4, 4))
    write('open10c.txt', open_rect(10, 10, 1, 1))
    for n in (8, 12, 14):
        write('open%dc.txt' % n, open_rect(n, n, 1, 1))
    for width, height in ((3, 30), (4, 20), (5, 16), (6, 12)):
        write('thin%dx%d.txt' % (width, height), open_rect(width, height, 1, 1))
    write('open30c.txt', open_rect(30, 37, 1, 1))
    write('open30m.txt', open_rect(30, 37, 19, 15))
    # name: seed, width, height, percentage of walls
    walls = {'walls6': (0, 6, 6, 10), 'walls7': (6, 7, 7, 10), 'walls8': (0, 8, 8, 8),
             'walls10': (2, 10, 10, 5), 'walls10x': (0, 10, 10, 5)}
    for name, (seed, width, height, percent) in walls.items():
        write(name + '.txt', random_walls(seed, width, height, percent))
    # name: seed, length of the walk, percentage of random steps, pockets
    walks = {'walked0': (0, 900, 0, 0), 'walked13': (13, 900, 0, 0), 'walked17': (17, 900, 10, 0),
             'walked18': (18, 900, 10, 0), 'walked6': (6, 900, 25, 0), 'pocket8': (8, 900, 10, 1),
             'pocket7': (7, 900, 10, 1), 'pockets18': (18, 900, 10, 2),
             'walk31c': (31, 250, 10, 0), 'walk36c': (36, 400, 25, 0),
             # rooms joined by corridors: no one direction of lines keeps them narrow
             'walk1002c': (1002, 250, 0, 0), 'walk1007c': (1007, 350, 0, 0),
             'walk1038c': (1038, 400, 10, 0)}
    for name, (seed, length, wander, pockets) in walks.items():
        write(name + '.txt', walked(seed, length, wander, pockets))


if __name__ == '__main__':
    sys.exit(main())
