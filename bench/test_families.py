#!/usr/bin/env python3
"""Tests of the benchmark families: the committed pictures are what the
generators write and have their family's properties, the runner's checks of
a path reject what is no covering path, and the answer-set encoding gives
the known answers (when gringo and clasp are installed)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import count_walks  # noqa: E402
import families  # noqa: E402

# Pictures as text: '#' wall, '.' floor, 'S' start; the first line is row 0.
GLYPHS = {'#': b'\x81\xa1', '.': b'\x81\x40', 'S': b'\x81\x9f'}


def picture(*lines):
    return families.parse_picture(b''.join(b''.join(GLYPHS[c] for c in line) + b'\n'
                                           for line in lines))


WORKED = picture('####', '#S.#', '#..#', '####')  # two paths: dxs and xde


def committed(family):
    return [(name, families.read_picture(path)) for name, path in families.family_files(family)]


def open_neighbours(pic, square):
    r, c = square
    return sum((r + dr, c + dc) in pic.open_squares() for dr, dc in families.SIDES)


def connected(pic):
    todo, seen = [pic.start], {pic.start}
    while todo:
        r, c = todo.pop()
        for dr, dc in families.SIDES:
            sq = (r + dr, c + dc)
            if sq in pic.open_squares() and sq not in seen:
                seen.add(sq)
                todo.append(sq)
    return seen == pic.open_squares()


class Generators(unittest.TestCase):
    def test_committed_pictures_are_what_the_generators_write(self):
        with tempfile.TemporaryDirectory() as folder:
            families.generate(folder)
            for family in families.FAMILIES:
                fresh = sorted(os.listdir(os.path.join(folder, family)))
                self.assertEqual(fresh, sorted(os.listdir(os.path.join(families.FAMILY_DIR,
                                                                       family))))
                for name in fresh:
                    with open(os.path.join(folder, family, name), 'rb') as a, \
                            open(os.path.join(families.FAMILY_DIR, family, name), 'rb') as b:
                        self.assertEqual(a.read(), b.read(), name)

    def test_counted_pictures_are_what_their_generator_writes(self):
        with tempfile.TemporaryDirectory() as folder:
            count_walks.generate(folder)
            fresh = sorted(os.listdir(folder))
            self.assertEqual(fresh, sorted(os.listdir(count_walks.FOLDER)))
            self.assertEqual(len(fresh), count_walks.PICTURES)
            for name in fresh:
                with open(os.path.join(folder, name), 'rb') as a, \
                        open(os.path.join(count_walks.FOLDER, name), 'rb') as b:
                    self.assertEqual(a.read(), b.read(), name)
        for name, pic in committed('counted'):
            self.assertTrue(250 <= len(pic.open_squares()) <= 400, name)
            self.assertTrue(connected(pic), name)

    def test_every_size_of_the_sweep_fits_its_area_and_the_file_limits(self):
        for family in ('walked', 'pocket', 'walls'):
            pictures = committed(family)
            self.assertEqual(len(pictures), len(families.SIZES) * families.SEEDS)
            for name, pic in pictures:
                width, height = map(int, name.split('-')[1].split('x'))
                self.assertTrue(all(1 <= r <= height and 1 <= c <= width for r, c in pic.floor),
                                name)
                self.assertGreaterEqual(len(pic.floor) * 2, width * height, name)
                self.assertLessEqual(pic.lines, 39, name)
                self.assertLessEqual(pic.widest, 32, name)
        # The largest size reaches the last line and the last column a file holds.
        largest = dict(committed('walls'))['walls-31x38-0']
        self.assertEqual(max(r for r, _ in largest.floor), 38)
        self.assertEqual(max(c for _, c in largest.floor), 31)

    def test_rooms_have_their_walls_apart_balanced_colours_and_one_region(self):
        pictures = committed('rooms')
        self.assertEqual(len(pictures), len(families.ROOM_SIZES) * families.ROOM_SEEDS)
        for name, pic in pictures:
            size, seed = name.split('-')[1:]
            width, height = map(int, size.split('x'))
            inside = {(r, c) for r in range(1, height + 1) for c in range(1, width + 1)}
            walls = inside - pic.open_squares()
            self.assertEqual(len(walls), int(seed), name)
            self.assertLessEqual(pic.open_squares(), inside, name)
            self.assertTrue(all(abs(a[0] - b[0]) > 1 or abs(a[1] - b[1]) > 1
                                for a in walls for b in walls if a != b), name)
            self.assertTrue(connected(pic), name)
            self.assertTrue(families.colour_balanced(pic), name)
            dead_ends = [sq for sq in pic.floor if open_neighbours(pic, sq) == 1]
            if int(seed) in (3, 7):
                self.assertTrue(any(families.corner_cannot_end(pic, sq) for sq in dead_ends),
                                name)
        largest = dict(pictures)['rooms-31x38-0']
        self.assertEqual(max(r for r, _ in largest.floor), 38)
        self.assertEqual(max(c for _, c in largest.floor), 31)
        smallest = dict(pictures)['rooms-25x30-0']
        self.assertEqual(len(smallest.open_squares()), 25 * 30)

    def test_shapes_and_open_rooms_are_one_region_with_balanced_colours(self):
        counts = {'spirals': 18, 'combs': 18, 'mazes': 18,
                  'open': len(families.OPEN_SIZES) * families.OPEN_WALLS}
        for family, count in counts.items():
            pictures = committed(family)
            self.assertEqual(len(pictures), count, family)
            for name, pic in pictures:
                self.assertTrue(connected(pic), name)
                self.assertTrue(families.colour_balanced(pic), name)
        for name, pic in committed('open'):
            width, height = map(int, name.split('-')[1].split('x'))
            walls = width * height - len(pic.open_squares())
            self.assertEqual(walls, int(name.split('-')[2]), name)

    def test_walled_pictures_are_repaired(self):
        for name, pic in committed('walls'):
            self.assertTrue(all(open_neighbours(pic, sq) >= 2 for sq in pic.floor), name)
            self.assertTrue(connected(pic), name)
            self.assertTrue(families.colour_balanced(pic), name)

    def test_walked_pictures_are_one_region_with_balanced_colours(self):
        for name, pic in committed('walked'):
            self.assertTrue(connected(pic), name)
            self.assertTrue(families.colour_balanced(pic), name)

    def test_a_pocket_is_the_walk_and_one_square_touching_it_once(self):
        walks = dict(committed('walked'))
        for name, pic in committed('pocket'):
            walk = walks[name.replace('pocket', 'walked')]
            self.assertEqual(pic.start, walk.start, name)
            extra = pic.floor - walk.floor
            self.assertEqual(len(extra), 1, name)
            self.assertLessEqual(walk.floor, pic.floor, name)
            pocket = extra.pop()
            self.assertEqual(open_neighbours(pic, pocket), 1, name)
            self.assertNotIn(pic.start, [(pocket[0] + dr, pocket[1] + dc)
                                         for dr, dc in families.SIDES], name)


class Checks(unittest.TestCase):
    def test_reader_follows_the_file_format(self):
        two_starts = picture('#####', '#S.S#', '#####')
        self.assertEqual(two_starts.start, (1, 3))
        self.assertEqual(two_starts.floor, {(1, 2)})
        commented = families.parse_picture(GLYPHS['#'] * 3 + b'\n' + GLYPHS['#'] + GLYPHS['S']
                                           + GLYPHS['.'] + b' note\n')
        self.assertEqual(commented.floor, {(1, 2)})
        refused = [['#.#', '#S#'], ['###', '.S#'], ['#' * 33, '#S.'],
                   ['###', '#S.'] + ['#'] * 38, ['###', '#S#'], ['###', '#.#']]
        for lines in refused:
            with self.assertRaises(ValueError, msg=lines):
                picture(*lines)

    def test_path_check(self):
        corner = picture('#####', '#S..#', '###.#', '#####')
        cases = [('ddx', None), ('dd', 'covers 2 of 3'), ('ddd', 'leaves the floor at 1,4'),
                 ('dsd', 'leaves the floor at 1,1'), ('e', 'leaves the floor at 0,1'),
                 ('dds', 'enters 1,2 again'), ('ddxe', 'enters 1,3 again'),
                 ('dq', "letter 'q'"), ('', 'covers 0 of 3')]
        for letters, fault in cases:
            found = families.path_fault(corner, letters)
            if fault is None:
                self.assertIsNone(found, letters)
            else:
                self.assertIn(fault, found or '', letters)

    def test_edge_check(self):
        # Start, a strip of two, and apart from them a block of four.
        split = picture('#####', '#S..#', '#####', '#..##', '#..##', '#####')
        s, a, b = (1, 1), (1, 2), (1, 3)
        block = [((3, 1), (3, 2)), ((3, 2), (4, 2)), ((4, 2), (4, 1)), ((4, 1), (3, 1))]
        self.assertIn('reaches 3 of 7', families.edges_fault(split, [(s, a), (a, b)] + block))
        line = picture('######', '#S...#', '######')
        c = (1, 4)
        tee = picture('#####', '#S..#', '##.##', '#####')
        cases = [(line, [(s, a), (a, b), (b, c)], None),
                 (line, [(s, a), (a, b)], '2 edges for 3'),
                 (line, [(s, a), (a, c), (b, c)], 'no step'),
                 (line, [(s, a), (a, b), (b, (2, 3))], 'no step'),
                 (tee, [(s, a), (a, b), (a, (2, 2))], 'forks'),
                 (WORKED, [(s, a), (s, (2, 1)), (a, (2, 2))], 'start has 2')]
        for pic, edges, fault in cases:
            found = families.edges_fault(pic, edges)
            if fault is None:
                self.assertIsNone(found, edges)
            else:
                self.assertIn(fault, found or '', edges)


class Runner(unittest.TestCase):
    # Stand-ins for trazor that answer the worked example: what they write
    # for -c and for the first path, and the faults the runner must find.
    CASES = [
        ('OK', 'OK[$f]\\ndxs', []),
        ('OK', 'OK[$f]\\ndx', ['BAD FIRST PATH: covers 2 of 3']),
        ('Failed', 'OK[$f]\\nxde', ['DISAGREE: -c none, first path path']),
        ('Failed', 'failed', []),
        ('OK', 'failed', ['DISAGREE: -c path, first path none']),
        ('OK', 'nonsense', ['BAD FIRST PATH: wrote']),
    ]

    def test_faults_are_found(self):
        with tempfile.TemporaryDirectory() as folder:
            example = os.path.join(folder, 'worked.txt')
            with open(example, 'wb') as out:
                out.write(b''.join(b''.join(GLYPHS[c] for c in line) + b'\n'
                                   for line in ('####', '#S.#', '#..#', '####')))
            fake = os.path.join(folder, 'trazor')
            for check, first, faults in self.CASES:
                with open(fake, 'w') as out:
                    out.write('#!/bin/sh\nif [ "$1" = -c ]; then echo "$2 %s"; '
                              'else f=$1; printf "%s\\n"; fi\n' % (check, first))
                os.chmod(fake, 0o755)
                _, result = families.measure(fake, example, 10, False, False)
                self.assertEqual(len(result.faults), len(faults), result.faults)
                for found, wanted in zip(result.faults, faults):
                    self.assertTrue(found.startswith(wanted), (found, wanted))

    def test_a_run_past_the_timeout_has_no_time_and_no_verdict(self):
        self.assertEqual(families.timed(['sleep', '5'], 0.2), (None, None, None))


@unittest.skipUnless(shutil.which('gringo') and shutil.which('clasp'), 'needs gringo and clasp')
class Encoding(unittest.TestCase):
    # Picture, whether it has a path.
    CASES = [
        (WORKED, True),
        (picture('###', '#S.', '###'), True),
        # Degrees alone are met by the strip and a loop round the block.
        (picture('#####', '#S..#', '#####', '#..##', '#..##', '#####'), False),
        (picture('#####', '#S#.#', '#####'), False),  # the start has no floor neighbour
        (picture('#####', '#S..#', '#..##', '#####'), True),  # an even number of squares
        # Two pockets beside a corridor: both would have to be far ends.
        (picture('######', '#S...#', '##.#.#', '######'), False),
        # Colours balanced, but the one pocket has the colour that cannot end.
        (picture('######', '#S...#', '###..#', '#....#', '######'), False),
    ] + [(families.read_picture(os.path.join(families.PUZZLE_DIR, name)), answer)
         for name, answer in (('walls8.txt', False), ('walls10.txt', True),
                              ('walls6.txt', True), ('pockets18.txt', False))]

    def test_known_answers_and_valid_models(self):
        for colours in (False, True):
            for i, (pic, answer) in enumerate(self.CASES):
                with tempfile.TemporaryDirectory() as scratch:
                    _, found, edges = families.run_clasp(pic, 60, scratch, colours)
                self.assertEqual(found, answer, 'case %d, colours %s' % (i, colours))
                if found:
                    self.assertIsNone(families.edges_fault(pic, edges), 'case %d' % i)

    @unittest.skipUnless(shutil.which('clingo'), 'needs clingo')
    def test_every_model_is_a_path(self):
        # All answers on the 3 x 3 open square from a corner: its 8 paths.
        pic = picture('#####', '#S..#', '#...#', '#...#', '#####')
        out = subprocess.run(['clingo', families.ENCODING, '-', '-n', '0'],
                             input=families.facts(pic).encode(), capture_output=True)
        models = [families.parse_edges(line) for line in out.stdout.decode().split('\n')
                  if line.startswith('edge(')]
        self.assertEqual(len(models), 8)
        self.assertEqual(len({frozenset(edges) for edges in models}), 8)
        for edges in models:
            self.assertIsNone(families.edges_fault(pic, edges))

if __name__ == '__main__':
    unittest.main()
