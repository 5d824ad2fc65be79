"""Numbered puzzles in the Python module, against an enumeration of their own.

A numbered puzzle's path visits its numbered squares 1..K in order, ends on
its end (anywhere when it has none) and crosses no wall between squares.
Every question of the module on a few small boards is checked against every
path that the enumeration below walks, in the turning order; the readers'
faults against trazor-pic solve's words for the same picture. CTest runs this
file with the module's other tests.
"""

import os
import subprocess
import unittest

import trazor
from test_trazor import TRAZOR_PIC, Scratch, run

# Steps as the module writes them: (rows, columns) and letter, by direction
# number (right, up, left, down); the turning order tries (last + 3) % 4
# first, then on round to the left.
STEPS = [((0, 1), "d"), ((-1, 0), "e"), ((0, -1), "s"), ((1, 0), "x")]


def enumerate_paths(puzzle):
    """Every path of the puzzle in the turning order, by a walk of its own."""
    lines = puzzle.to_text().splitlines()
    picture = [line for line in lines if line[:1] in ("#", ".", "S")]
    floor = {(r + 1, c + 1) for r, line in enumerate(picture)
             for c, square in enumerate(line) if square in ".S"}
    number_of = {square: k + 1 for k, square in enumerate(puzzle.numbers)}
    walls = {frozenset(wall) for wall in puzzle.walls}
    paths = []

    def walk(square, last, seen, letters, next_number):
        if len(seen) == len(floor):
            if puzzle.end is None or square == puzzle.end:
                paths.append(letters)
            return
        for turn in range(4):
            direction = (last + 3 + turn) % 4 if letters else turn
            (dr, dc), letter = STEPS[direction]
            step = (square[0] + dr, square[1] + dc)
            if step not in floor or step in seen or frozenset((square, step)) in walls:
                continue
            number = number_of.get(step)
            if number is not None and number != next_number:
                continue
            seen.add(step)
            walk(step, direction, seen, letters + letter,
                 next_number + (number is not None))
            seen.remove(step)

    walk(puzzle.start, 0, {puzzle.start}, "", 2)
    return paths


def steps_of(puzzle, letters):
    """The path's steps, each (square, square), from the one it leaves."""
    square, steps = puzzle.start, []
    for letter in letters:
        (dr, dc), _ = next(step for step in STEPS if step[1] == letter)
        following = (square[0] + dr, square[1] + dc)
        steps.append((square, following))
        square = following
    return steps


# Small numbered boards: one path, several, none by the numbers' order,
# none by a wall that parts a corridor, an end of its own, end free, walls
# alone.
BOARDS = {
    "one path": "#####\n#S..#\n#...#\n#####\n2 at 3:2\n",
    "several": "######\n#S...#\n#....#\n#....#\n######\n2 at 3:4\n3 at 4:5\n",
    "none by the order": "#####\n#S..#\n#####\n2 at 2:4\n3 at 2:3\n",
    "none by a wall": "######\n#S...#\n######\nwall 2:3 2:4\n",
    "an end of its own": "#####\n#S..#\n#...#\n#...#\n#####\n2 at 3:3\nend at 4:4\n",
    "end free": "#####\n#S..#\n#...#\n#...#\n#####\n2 at 3:3\n3 at 2:4\nend free\n",
    "walls alone": "######\n#S...#\n#....#\n#....#\n######\nwall 2:2 3:2\nwall 3:3 3:4\n",
}


class QuestionsTest(unittest.TestCase):
    def test_every_question_against_the_enumeration(self):
        for name, text in BOARDS.items():
            with self.subTest(name):
                puzzle = trazor.Puzzle.from_text(text)
                every = enumerate_paths(puzzle)
                self.assertEqual(list(puzzle.paths()), every)
                self.assertEqual(puzzle.first_path(), every[0] if every else None)
                self.assertEqual(puzzle.count(), len(every))
                self.assertEqual(puzzle.exists(), bool(every))

                unique = puzzle.unique()
                answer = "none" if not every else "one" if len(every) == 1 else "several"
                self.assertEqual(unique.answer, answer)
                self.assertEqual(len(set(unique.paths)), min(len(every), 2))
                self.assertTrue(set(unique.paths) <= set(every))

                hints = puzzle.hints()
                self.assertEqual(hints.answer, answer)
                if every:
                    self.assertIn(hints.path, every)
                    self.assertEqual(hints.steps, len(hints.path))
                    # A step is forced when every path joins its two
                    # squares, either way round; written as the hint's path
                    # takes it, in its order.
                    common = set.intersection(*({frozenset(step) for step in steps_of(puzzle, p)}
                                                for p in every))
                    self.assertEqual(hints.forced, [step for step in steps_of(puzzle, hints.path)
                                                    if frozenset(step) in common])
                else:
                    self.assertEqual((hints.path, hints.steps, hints.forced), (None, None, []))

    def test_the_rules_leave_out_paths_of_the_bare_picture(self):
        # The enumeration without rules walks the plain solver's paths; with
        # them, a part of those on every board.
        for name, text in BOARDS.items():
            with self.subTest(name):
                picture = "".join(line + "\n" for line in text.splitlines() if line[:1] in "#.S")
                bare = trazor.Puzzle.from_text(picture)
                self.assertEqual((bare.numbers, bare.end, bare.walls), ([], None, []))
                self.assertEqual(list(bare.paths()), enumerate_paths(bare))
                ruled = enumerate_paths(trazor.Puzzle.from_text(text))
                self.assertLess(set(ruled), set(enumerate_paths(bare)))

    def test_a_wall_that_parts_the_floor_is_a_reason(self):
        puzzle = trazor.Puzzle.from_text(BOARDS["none by a wall"])
        self.assertNotEqual(puzzle.check().reasons, [])
        self.assertEqual(trazor.Puzzle.from_text("######\n#S...#\n######\n").check().reasons, [])
        unique = puzzle.unique()
        self.assertEqual(unique.reasons, puzzle.check().reasons)
        self.assertFalse(unique.shown_by_engine)

    def test_grade_and_count_as_trazor_pic_answers_them(self):
        # A 4 x 4 room with numbers: grade keeps them (the bare room has
        # several paths, so no grade of one path), and the count of a room
        # too large to walk comes from the sweep, the same as trazor-pic's.
        text = "S...\n....\n....\n....\n2 at 1:4\n3 at 2:1\n4 at 3:4\n5 at 4:1\n"
        graded = trazor.Puzzle.from_text(text).grade(explain=True)
        self.assertEqual(graded.grade, "easy")
        self.assertEqual(graded.path, "dddxsssxdddxsss")
        bare = trazor.Puzzle.from_text("S...\n....\n....\n....\n").grade()
        self.assertNotEqual(bare.grade, "easy")
        room = "S" + "." * 9 + "\n" + ("." * 10 + "\n") * 9 + "end at 10:1\nwall 1:1 2:1\n"
        self.assertEqual(trazor.Puzzle.from_text(room).count(), 530896646520)

    def test_paths_come_one_by_one_on_a_board_of_many(self):
        # An open 8 x 8 with a wall: far too many paths to hold; the first
        # comes at once, and is the first path.
        puzzle = trazor.Puzzle.numbered(8, 8, [(2, 2)], walls=[((5, 5), (5, 6))])
        with puzzle.paths() as walk:
            first = [next(walk) for _ in range(3)]
        self.assertEqual(first[0], puzzle.first_path())
        self.assertEqual(len(set(first)), 3)
        self.assertTrue(all(len(path) == 63 for path in first))


class FromTextTest(Scratch):
    def test_rules_read_as_solve_reads_them(self):
        text = ("S.....\n......\n......\n......\n......\n......\n"
                "2 at 3:4\n3 at 5:2\n4 at 6:5\nwall 2:2 2:3\nwall 4:1 5:1\nwall 3:5 4:5\n")
        puzzle = trazor.Puzzle.from_text(text)
        # The picture's line:column, framed: one more each.
        self.assertEqual(puzzle.numbers, [(2, 2), (4, 5), (6, 3), (7, 6)])
        self.assertEqual(puzzle.end, (7, 6))
        self.assertEqual(puzzle.walls, [((3, 3), (3, 4)), ((5, 2), (6, 2)), ((4, 6), (5, 6))])
        self.assertEqual((puzzle.width, puzzle.height, puzzle.start), (8, 8, (2, 2)))
        path = self.write("numbered.txt", text)
        solved = run(TRAZOR_PIC, "solve", "--all", path).stdout.decode().splitlines()
        self.assertEqual([line.split(": ")[1] for line in solved[:-1]], list(puzzle.paths()))
        self.assertEqual(solved[-1], f"{path}: {puzzle.count()} paths")
        # The text framed, with its rules; read back the same puzzle.
        self.assertEqual(puzzle.to_text(),
                         "########\n" + "#S.....#\n" + "#......#\n" * 5 + "########\n"
                         "2 at 4:5\n3 at 6:3\n4 at 7:6\nwall 3:3 3:4\nwall 5:2 6:2\nwall 4:6 5:6\n")
        self.assertEqual(trazor.Puzzle.from_text(puzzle.to_text()), puzzle)
        self.assertEqual(eval(repr(puzzle), {"trazor": trazor}), puzzle)
        self.assertEqual(run(TRAZOR_PIC, "text", path).stdout.decode(), puzzle.to_text())

    def test_faults_at_their_line_and_column_as_solve_writes_them(self):
        cases = [
            ("S..\n2 at 1:9\n", "picture:2:6: 1:9 lies outside the picture"),
            ("S..\n3 at 1:2\n",
             "picture:2:1: number 2 is missing: the numbers go 1, 2, 3, ... without a gap"),
            ("S..\n2 at 1:2\n2 at 1:3\n", "picture:3:1: number 2 a second time (first on line 2)"),
            ("S.#\n2 at 1:3\n", "picture:2:6: number 2 is on a wall square"),
            ("S..\nwall 1:1 1:3\n",
             "picture:2:10: the squares of a wall 1:1 and 1:3 are not side by side"),
            ("S..\n1 at 1:2\n", "picture:2:6: number 1 is not on the start square S"),
            ("S..\n2 at 1:3\nend at 1:1\n",
             "picture:3:1: the end is on number 1, not on the last number"),
            ("S..\nfoo\n", "picture:2:1: 'foo' begins no rule (N at LINE:COLUMN, end at "
             "LINE:COLUMN, end free, wall LINE:COLUMN LINE:COLUMN)"),
            ("S.x\n", None),
        ]
        for text, words in cases:
            with self.subTest(text):
                self.write("picture", text)
                solved = run(TRAZOR_PIC, "solve", "picture", cwd=self.folder)
                self.assertEqual(solved.returncode, 1)
                cli = solved.stderr.decode().strip().replace("trazor-pic: ", "")
                with self.assertRaises(trazor.PuzzleError) as raised:
                    trazor.Puzzle.from_text(text)
                self.assertEqual(str(raised.exception), cli)
                if words:
                    self.assertEqual(str(raised.exception), words)

    def test_a_plain_picture_has_no_rules(self):
        puzzle = trazor.Puzzle.from_text("S..\n...\n")
        self.assertEqual((puzzle.numbers, puzzle.end, puzzle.walls), ([], None, []))
        self.assertEqual(puzzle.to_text(), "#####\n#S..#\n#...#\n#####\n")
        self.assertEqual(len(puzzle.to_bytes()), 4 * 6 * 2 - 4)

    def test_a_numbered_puzzle_has_no_file_bytes(self):
        with self.assertRaises(trazor.PuzzleError) as raised:
            trazor.Puzzle.from_text(BOARDS["one path"]).to_bytes()
        self.assertIn("to_text()", str(raised.exception))

    def test_equal_puzzles_whatever_the_order_of_their_walls(self):
        a = trazor.Puzzle.from_text(BOARDS["walls alone"])
        b = trazor.Puzzle.from_text(
            "######\n#S...#\n#....#\n#....#\n######\nwall 3:4 3:3\nwall 2:2 3:2\n")
        self.assertEqual(a, b)
        self.assertEqual(hash(a), hash(b))
        self.assertNotEqual(a, trazor.Puzzle.from_text(BOARDS["walls alone"].replace("3:4", "4:3")))
        one = trazor.Puzzle.from_text(BOARDS["one path"])
        self.assertNotEqual(one, trazor.Puzzle.from_text(BOARDS["one path"] + "end free\n"))
        self.assertEqual(len({a, b, one}), 2)


class NumberedTest(unittest.TestCase):
    def test_made_of_sizes_and_rules_as_the_text_reads(self):
        made = trazor.Puzzle.numbered(4, 3, [(2, 2), (4, 4), (3, 5)],
                                      walls=[((3, 3), (2, 3)), ((2, 3), (3, 3))],
                                      blocked=[(4, 2)])
        text = trazor.Puzzle.from_text("######\n#S...#\n#....#\n##...#\n######\n"
                                       "2 at 4:4\n3 at 3:5\nwall 2:3 3:3\n")
        self.assertEqual(made, text)
        self.assertEqual(made.walls, [((2, 3), (3, 3))])
        self.assertEqual(made.end, (3, 5))
        self.assertEqual(made.to_text(), text.to_text())
        self.assertEqual(list(made.paths()), enumerate_paths(made))

    def test_the_end(self):
        cases = [(None, (3, 3)), ("free", None), ((3, 2), (3, 2))]
        for end, expected in cases:
            with self.subTest(end):
                puzzle = trazor.Puzzle.numbered(2, 2, [(2, 2), (3, 3)], end=end)
                self.assertEqual(puzzle.end, expected)
                self.assertEqual(puzzle.count(), len(enumerate_paths(puzzle)))
        # One number: no end unless given.
        self.assertIsNone(trazor.Puzzle.numbered(2, 2, [(2, 2)]).end)

    def test_faults_in_the_words_of_the_rules(self):
        room = "is not in the room: rows 2 to 4, columns 2 to 4, counted from 1 with the frame"
        outside = "lies outside the grid of 40 rows and 40 columns"
        cases = [
            ({"numbers": []}, "a numbered puzzle has number 1, its start"),
            ({"numbers": [(1, 1)]}, "number 1 at (1, 1) " + room),
            ({"numbers": [(2, 2)], "blocked": [(2, 2)]}, "number 1 at (2, 2) is on a blocked square"),
            ({"numbers": [(2, 2)], "blocked": [(5, 5)]}, "the blocked square (5, 5) " + room),
            ({"numbers": [(2, 2), (50, 2)]}, "number 2 at (50, 2) " + outside),
            ({"numbers": [(2, 2)], "end": (0, 0)}, "the end at (0, 0) " + outside),
            ({"numbers": [(2, 2), (3, 3)], "blocked": [(3, 3)]},
             "number 2 at 3:3 is not on a floor square"),
            ({"numbers": [(2, 2), (3, 3), (3, 3)]}, "number 3 at 3:3 is on the square of number 2"),
            ({"numbers": [(2, 2)], "end": (2, 2)}, "the end is on the start square"),
            ({"numbers": [(2, 2), (3, 3), (2, 4)], "end": (3, 3)},
             "the end is on number 2, not on the last number"),
            ({"numbers": [(2, 2)], "walls": [((2, 2), (3, 3))]},
             "the wall between 2:2 and 3:3 does not lie between two side-by-side floor squares"),
            ({"numbers": [(2, 2)], "walls": [((2, 4), (2, 5))]},
             "the wall between 2:4 and 2:5 does not lie between two side-by-side floor squares"),
            ({"numbers": [(2, 2)], "end": "last"}, "end 'last' is none of None, free, (row, col)"),
        ]
        for asked, words in cases:
            with self.subTest(asked):
                with self.assertRaises(trazor.PuzzleError) as raised:
                    trazor.Puzzle.numbered(3, 3, **asked)
                self.assertEqual(str(raised.exception), words)
        for width, height in [(0, 3), (3, 0), (32, 3), (3, 39)]:
            with self.assertRaises(trazor.PuzzleError) as raised:
                trazor.Puzzle.numbered(width, height, [(2, 2)])
            self.assertEqual(str(raised.exception),
                             "a numbered puzzle is 1 to 31 squares wide and 1 to 38 high")
        with self.assertRaises(TypeError):
            trazor.Puzzle.numbered(3, 3, [(2,)])

    def test_the_largest_room(self):
        puzzle = trazor.Puzzle.numbered(31, 38, [(2, 2), (39, 32)])
        self.assertEqual((puzzle.width, puzzle.height), (32, 39))
        self.assertEqual(puzzle.end, (39, 32))
        with self.assertWarns(UserWarning):
            again = trazor.Puzzle.from_text(puzzle.to_text())
        self.assertEqual(again, puzzle)


if __name__ == "__main__":
    unittest.main()


class GenerateTest(Scratch):
    def test_the_puzzle_trazor_pic_generates_for_the_seed(self):
        for words, options in (({"numbers": 6}, ["--numbers", "6"]),
                               ({"numbers": 4, "walls_between": 20, "end": "free"},
                                ["--numbers", "4", "--walls-between", "20", "--end", "free"])):
            with self.subTest(words):
                made = trazor.generate(8, 8, 3, **words)
                path = self.write("made.txt", "")
                run(TRAZOR_PIC, "generate", "8", "8", "--seed", "3", *options, "-o", path,
                    "--force")
                with open(path) as f:
                    self.assertEqual(made.to_text(), f.read())
                self.assertEqual(made, trazor.Puzzle.from_text(made.to_text()))
                self.assertEqual(made.unique().answer, "one")
                self.assertGreaterEqual(len(made.numbers), words["numbers"])
        # At a grade, as generate --numbers K --grade G makes it.
        graded = trazor.generate(8, 8, 1, numbers=5, grade="hard")
        self.assertEqual(graded.grade().grade, "hard")
        path = self.write("graded.txt", "")
        run(TRAZOR_PIC, "generate", "8", "8", "--seed", "1", "--numbers", "5", "--grade", "hard",
            "-o", path, "--force")
        with open(path) as f:
            self.assertEqual(graded.to_text(), f.read())
        several = trazor.generate(6, 6, 1, numbers=4, count=2)
        self.assertEqual(several[1], trazor.generate(6, 6, 2, numbers=4))

    def test_what_a_numbered_puzzle_cannot_have_is_refused(self):
        for words, error in (({"numbers": 6, "grade": "hard"}, trazor.PuzzleError),
                             ({"end": "free"}, trazor.PuzzleError),
                             ({"numbers": 70}, trazor.PuzzleError),
                             ({"numbers": 3, "end": "last"}, trazor.PuzzleError),
                             ({"numbers": 1}, ValueError)):
            with self.subTest(words), self.assertRaises(error):
                trazor.generate(6, 6, 1, **words)
