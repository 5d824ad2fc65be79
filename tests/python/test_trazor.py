"""The Python module trazor against the built programs.

Every answer of the module is compared with what trazor or trazor-pic says
about the same puzzle or picture: first paths and the order of every path
with trazor and trazor -a, counts with trazor -c -a, the puzzle bytes with
trazor-pic make and generate, the messages with the programs' own. CTest
runs this file with PYTHONPATH at the built module and TRAZOR_BINARY,
TRAZOR_PIC_BINARY and TRAZOR_EXAMPLES naming the programs and examples/.
"""

import errno
import itertools
import json
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

import trazor

TRAZOR = os.path.abspath(os.environ.get("TRAZOR_BINARY", "build/trazor"))
TRAZOR_PIC = os.path.abspath(os.environ.get("TRAZOR_PIC_BINARY", "build/trazor-pic"))
EXAMPLES = pathlib.Path(os.environ.get("TRAZOR_EXAMPLES", "examples"))

# The examples whose every path trazor -a writes within a moment, and those
# that have no path or one; large.txt has too many paths for that.
# Under AddressSanitizer (its runtime preloaded into the interpreter).
UNDER_ASAN = "asan" in os.environ.get("LD_PRELOAD", "")

WALKED = ["worked.txt", "corridor.txt", "room4.txt", "open6.txt", "blocked.txt"]
FIRST_ONLY = WALKED + ["large.txt"]


def room(width, height):
    """An open room of width x height squares in a frame, started at its top left."""
    rows = ["S" + "." * (width - 1)] + ["." * width] * (height - 1)
    return "\n".join(["#" * (width + 2)] + ["#" + row + "#" for row in rows] + ["#" * (width + 2)])


def run(program, *args, cwd=None):
    return subprocess.run([program, *map(str, args)], cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=120)


def plain(value):
    """A result as its JSON has it: named tuples as objects, squares as lists."""
    if hasattr(value, "_asdict"):
        return {key: plain(item) for key, item in value._asdict().items()}
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    return value


def trazor_paths(path):
    """The letters of every path that trazor -a writes, in its order."""
    lines = run(TRAZOR, "-a", path).stdout.decode().splitlines()
    return [line for line in lines if not line.startswith("OK(") and line != "failed"]


def trazor_first_path(path):
    lines = run(TRAZOR, path).stdout.decode().splitlines()
    return None if lines == ["failed"] else lines[1]


def trazor_count(path):
    return int(run(TRAZOR, "-c", "-a", path).stdout.decode().split()[-1])


def pic_message(result):
    """trazor-pic's standard error without its name."""
    return result.stderr.decode().strip().replace("trazor-pic: ", "")


class Scratch(unittest.TestCase):
    """A test with a folder of its own for the files it writes."""

    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.folder = pathlib.Path(self._folder.name)

    def tearDown(self):
        self._folder.cleanup()

    def write(self, name, data):
        path = self.folder / name
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
        return path

    def puzzle_file(self, text, name="p.txt"):
        """The puzzle that trazor-pic make makes of a picture."""
        picture = self.write(name + ".picture", text)
        made = run(TRAZOR_PIC, "make", picture, self.folder / name)
        self.assertEqual(made.returncode, 0, made.stderr)
        return self.folder / name


class ReadTest(Scratch):
    def test_a_missing_file_is_file_not_found_with_the_solvers_words(self):
        path = self.folder / "missing.txt"
        with self.assertRaises(FileNotFoundError) as raised:
            trazor.Puzzle.read(path)
        self.assertEqual(raised.exception.errno, errno.ENOENT)
        self.assertEqual(raised.exception.strerror,
                         f"can't open {path}: No such file or directory")
        self.assertIn(f"can't open {path}", run(TRAZOR, path).stderr.decode())

    def test_a_folder_cannot_be_opened(self):
        with self.assertRaises(IsADirectoryError) as raised:
            trazor.Puzzle.read(str(self.folder))
        self.assertEqual(raised.exception.strerror, f"can't open {self.folder}: Is a directory")

    def test_a_name_with_a_zero_byte_is_refused_as_open_refuses_it(self):
        # The system would read the name up to the zero byte: worked.txt.
        worked = str(EXAMPLES / "worked.txt")
        for name in (worked + "\x00.png", os.fsencode(worked) + b"\x00.png", "\x00"):
            with self.subTest(name):
                with self.assertRaises(ValueError) as by_open:
                    open(name, "rb")
                with self.assertRaises(ValueError) as raised:
                    trazor.Puzzle.read(name)
                self.assertEqual(str(raised.exception), str(by_open.exception))

    def test_a_missing_name_that_is_not_utf_8_is_file_not_found(self):
        raw = os.fsencode(self.folder) + b"/caf\xe9.txt"
        for name in (raw, os.fsdecode(raw), pathlib.Path(os.fsdecode(raw))):
            with self.subTest(name):
                with self.assertRaises(FileNotFoundError) as raised:
                    trazor.Puzzle.read(name)
                self.assertEqual(raised.exception.strerror,
                                 f"can't open {os.fsdecode(raw)}: No such file or directory")

    def test_a_file_that_is_no_puzzle_is_refused_as_the_solver_refuses_it(self):
        floor_in_frame = "■■\n　◆\n".encode("shift_jis")
        cases = [("text.txt", b"not a puzzle\n", "not game file"),
                 ("empty.txt", b"", "not game file"),
                 ("no-start.txt", "■■■\n■　■\n■■■\n".encode("shift_jis"), "not game file"),
                 ("frame.txt", floor_in_frame, "not game file or too large size")]
        for name, data, message in cases:
            with self.subTest(name):
                path = self.write(name, data)
                with self.assertRaises(ValueError) as raised:
                    trazor.Puzzle.read(path)
                self.assertEqual(str(raised.exception), message)
                self.assertEqual(run(TRAZOR, path).stderr.decode(), message + "\n")


class ValuesTest(unittest.TestCase):
    def test_a_puzzle_or_walk_comes_only_from_the_modules_functions(self):
        # Made by __new__ it would have no puzzle behind it: its questions
        # would read memory never written.
        makers = {"Puzzle.__new__": lambda: trazor.Puzzle.__new__(trazor.Puzzle),
                  "Paths.__new__": lambda: trazor.Paths.__new__(trazor.Paths),
                  "object.__new__": lambda: object.__new__(trazor.Puzzle),
                  "Puzzle()": trazor.Puzzle, "Paths()": trazor.Paths,
                  "a subclass": lambda: type("Mine", (trazor.Puzzle,), {})}
        for name, make in makers.items():
            with self.subTest(name):
                with self.assertRaises(TypeError):
                    make()


    def test_puzzles_are_values(self):
        worked = trazor.Puzzle.read(EXAMPLES / "worked.txt")
        again = trazor.Puzzle.from_text(worked.to_text())
        other = trazor.Puzzle.read(EXAMPLES / "corridor.txt")
        self.assertEqual(worked, again)
        self.assertEqual(hash(worked), hash(again))
        self.assertNotEqual(worked, other)
        self.assertNotEqual(worked, worked.to_text())
        self.assertEqual(len({worked, again, other}), 2)
        self.assertEqual(eval(repr(worked), {"trazor": trazor}), worked)
        lines = worked.to_text().splitlines()
        self.assertEqual((worked.width, worked.height), (len(lines[0]), len(lines)))
        self.assertEqual(lines[worked.start[0] - 1][worked.start[1] - 1], "S")

    def test_errors_are_the_modules_own(self):
        self.assertTrue(issubclass(trazor.PuzzleError, ValueError))
        self.assertTrue(issubclass(trazor.UndecidedError, RuntimeError))
        with self.assertRaises(trazor.PuzzleError):
            trazor.Puzzle.from_text("S\n")
        with self.assertRaises(trazor.PuzzleError):
            trazor.generate(1, 5)
        self.assertRegex(trazor.__version__, r"^[0-9]+\.[0-9]+")


class MemoryTest(unittest.TestCase):
    # Each question in a child whose address space is bounded: it answers or
    # raises MemoryError, and the interpreter goes on. Not under the
    # sanitizers, whose shadow memory needs more address space than that.
    SCRIPT = ("import resource, sys, trazor\n"
              "puzzle = trazor.Puzzle.read(sys.argv[2])\n"
              "resource.setrlimit(resource.RLIMIT_AS, (int(sys.argv[1]) << 20,) * 2)\n"
              "try:\n"
              "    {}\n"
              "    print('answered')\n"
              "except MemoryError:\n"
              "    print('MemoryError')\n"
              "print('went on')\n")
    # (Under a bound a little looser, generate takes a minute to run out.)
    CASES = [(48, "puzzle.unique()"), (48, "puzzle.hints()"), (48, "next(puzzle.paths())"),
             (48, "trazor.generate(31, 38, seed=3)"), (64, "puzzle.unique()"),
             (64, "puzzle.hints()"), (64, "next(puzzle.paths())")]

    @unittest.skipIf(UNDER_ASAN, "bounded address space")
    def test_out_of_memory_is_memory_error_and_python_goes_on(self):
        said = set()
        for megabytes, question in self.CASES:
            with self.subTest(megabytes=megabytes, question=question):
                child = subprocess.run(
                    [sys.executable, "-c", self.SCRIPT.format(question), str(megabytes),
                     EXAMPLES / "large.txt"], capture_output=True, timeout=120)
                self.assertEqual((child.returncode, child.stderr), (0, b""))
                answer, went_on = child.stdout.decode().splitlines()
                self.assertEqual(went_on, "went on")
                said.add(answer)
        # The bounds are tight enough for some questions to run out.
        self.assertIn("MemoryError", said)


class SolverTest(Scratch):
    def test_first_path_is_the_solvers(self):
        for name in FIRST_ONLY:
            with self.subTest(name):
                path = EXAMPLES / name
                self.assertEqual(trazor.Puzzle.read(path).first_path(), trazor_first_path(path))

    def test_every_path_in_the_solvers_order(self):
        for name in WALKED:
            with self.subTest(name):
                path = EXAMPLES / name
                self.assertEqual(list(trazor.Puzzle.read(path).paths()), trazor_paths(path))

    def test_small_fixtures(self):
        worked = trazor.Puzzle.read(EXAMPLES / "worked.txt")
        self.assertEqual(list(worked.paths()), ["dxs", "xde"])
        self.assertEqual(worked.count(), 2)
        self.assertTrue(worked.exists())
        corner = trazor.Puzzle.from_text(room(2, 2))
        self.assertEqual(list(corner.paths()), ["dxs", "xde"])
        self.assertEqual(trazor.Puzzle.from_text(room(2, 1)).first_path(), "d")

    def test_count_and_exists_are_the_solvers(self):
        for name in WALKED:
            with self.subTest(name):
                path = EXAMPLES / name
                puzzle = trazor.Puzzle.read(path)
                self.assertEqual(puzzle.count(), trazor_count(path))
                self.assertEqual(puzzle.exists(), trazor_count(path) > 0)
        self.assertIsNone(trazor.Puzzle.read(EXAMPLES / "blocked.txt").first_path())

    def test_a_count_past_64_bits_is_a_whole_int(self):
        path = self.puzzle_file(room(12, 12))
        count = trazor.Puzzle.read(path).count()
        self.assertGreater(count, 2**64)
        self.assertEqual(count, trazor_count(path))

    def test_the_paths_come_while_the_search_goes_on(self):
        # An open 7 x 7 has about 1.5 million paths: walking them all takes
        # seconds, so the first ones come while the search goes on, and
        # closing the iterator stops it.
        puzzle = trazor.Puzzle.from_text(room(7, 7))
        began = time.monotonic()
        first = next(puzzle.paths())
        paths = puzzle.paths()
        some = list(itertools.islice(paths, 2000))
        paths.close()
        self.assertLess(time.monotonic() - began, 30)
        self.assertEqual(first, some[0])
        self.assertEqual(len(set(some)), 2000)
        self.assertEqual(next(paths, None), None)
        with puzzle.paths() as again:
            self.assertEqual(next(again), first)
        self.assertEqual(trazor.Puzzle.from_text(room(3, 3)).count(), 8)

    def test_an_open_walk_holds_back_no_question_of_its_thread(self):
        # The walk of an open 7 x 7 waits, its queue full, for its paths to
        # be taken; meanwhile the same thread asks other questions, also of
        # the same puzzle, and the walk then goes on where it stood.
        puzzle = trazor.Puzzle.from_text(room(7, 7))
        with puzzle.paths() as alone:
            expected = list(itertools.islice(alone, 1000))
        paths = puzzle.paths()
        some = list(itertools.islice(paths, 500))
        time.sleep(0.1)
        self.assertEqual(puzzle.count(), 1510446)
        self.assertEqual(puzzle.first_path(), expected[0])
        self.assertEqual(list(trazor.Puzzle.read(EXAMPLES / "worked.txt").paths()), ["dxs", "xde"])
        self.assertEqual(trazor.Puzzle.read(EXAMPLES / "corridor.txt").unique().answer, "one")
        some += itertools.islice(paths, 500)
        paths.close()
        self.assertEqual(some, expected)

    def test_count_takes_the_sweeps_memory_and_threads(self):
        # The same count whatever the bound and the threads: memory 0 and a
        # bound the sweep runs past leave it to the search, which walks
        # every path.
        cases = [{}, {"memory": 0}, {"memory": 1000}, {"memory": 2**64 - 1}, {"threads": 1},
                 {"threads": 64}, {"memory": None, "threads": None}]
        for name in ("open6.txt", "room4.txt", "blocked.txt"):
            path = EXAMPLES / name
            for limits in cases:
                with self.subTest(name, **limits):
                    self.assertEqual(trazor.Puzzle.read(path).count(**limits), trazor_count(path))

    def test_count_limits_outside_their_range_are_refused(self):
        puzzle = trazor.Puzzle.read(EXAMPLES / "worked.txt")
        cases = [({"memory": -1}, ValueError, "memory must be from 0 to 18446744073709551615"),
                 ({"memory": 2**64}, ValueError, "memory"),
                 ({"threads": 0}, ValueError, "threads must be from 1 to 64"),
                 ({"threads": 65}, ValueError, "threads must be from 1 to 64"),
                 ({"threads": 1.5}, TypeError, "threads must be an int or None"),
                 ({"memory": "8G"}, TypeError, "memory must be an int or None"),
                 ({"threads": True}, TypeError, "threads")]
        for limits, error, words in cases:
            with self.subTest(**limits):
                with self.assertRaisesRegex(error, words):
                    puzzle.count(**limits)

    def test_count_without_memory_walks_every_path(self):
        # The sweep counts an open 8 x 8 at once; without memory the search
        # walks its paths (minutes), until Ctrl-C stops it.
        puzzle = trazor.Puzzle.from_text(room(8, 8))
        began = time.monotonic()
        self.assertEqual(puzzle.count(), trazor_count(self.puzzle_file(room(8, 8))))
        self.assertLess(time.monotonic() - began, 10)
        timer = threading.Timer(1.0, os.kill, (os.getpid(), signal.SIGINT))
        began = time.monotonic()
        timer.start()
        with self.assertRaises(KeyboardInterrupt):
            puzzle.count(memory=0)
        took = time.monotonic() - began
        self.assertGreater(took, 0.9)
        self.assertLess(took, 20)

    def test_count_runs_the_sweep_on_the_threads_given(self):
        # The threads of the process while the sweep of an open 13 x 13 runs
        # (over a second): the Python threads, the question's, and those the
        # sweep starts.
        def most_threads(**limits):
            puzzle, most, done = trazor.Puzzle.from_text(room(13, 13)), [0], threading.Event()

            def look():
                while not done.is_set():
                    most[0] = max(most[0], len(os.listdir("/proc/self/task")))
                    time.sleep(0.002)

            looker = threading.Thread(target=look)
            looker.start()
            try:
                puzzle.count(**limits)
            finally:
                done.set()
                looker.join()
            return most[0]

        one, four = most_threads(threads=1), most_threads(threads=4)
        self.assertEqual(four - one, 3, (one, four))

    def test_ctrl_c_stops_a_long_count(self):
        # The sweep of an open 15 x 15 takes many seconds.
        puzzle = trazor.Puzzle.from_text(room(15, 15))
        timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
        began = time.monotonic()
        timer.start()
        with self.assertRaises(KeyboardInterrupt):
            puzzle.count()
        self.assertLess(time.monotonic() - began, 20)
        self.assertEqual(trazor.Puzzle.from_text(room(4, 4)).count(), 52)


class MakerTest(Scratch):
    # No path: the floor in pieces and a lone square; dead ends; and one the
    # quick tests do not see.
    SPLIT = "######\n#S.#.#\n######\n"
    DEAD_ENDS = "#######\n#S...##\n#.#.#.#\n#.....#\n#######\n"

    def unique_lines(self, path):
        return run(TRAZOR_PIC, "unique", path).stdout.decode().splitlines()

    def test_unique_answers_one_several_or_none(self):
        corridor = trazor.Puzzle.read(EXAMPLES / "corridor.txt")
        self.assertEqual(corridor.unique(),
                         ("one", trazor_paths(EXAMPLES / "corridor.txt"), [], [], False))
        worked = trazor.Puzzle.read(EXAMPLES / "worked.txt").unique()
        self.assertEqual(worked.answer, "several")
        self.assertEqual(sorted(worked.paths), ["dxs", "xde"])
        blocked_path = EXAMPLES / "blocked.txt"
        blocked = trazor.Puzzle.read(blocked_path).unique()
        self.assertEqual((blocked.answer, blocked.paths), ("none", []))
        self.assertEqual([f"{blocked_path}: no path: {text}" for text, _ in blocked.reasons],
                         self.unique_lines(blocked_path))

    def test_reasons_are_trazor_pics_with_their_squares(self):
        for picture in (self.SPLIT, self.DEAD_ENDS):
            with self.subTest(picture):
                path = self.puzzle_file(picture)
                answer = trazor.Puzzle.read(path).unique()
                self.assertEqual(answer.answer, "none")
                self.assertEqual([f"{path}: no path: {text}" for text, _ in answer.reasons],
                                 self.unique_lines(path))
                lines = picture.splitlines()
                for reason in answer.reasons:
                    for row, col in reason.squares:
                        self.assertEqual(lines[row - 1][col - 1], ".", reason.text)
                        self.assertIn(f"{row}:{col}", reason.text)
        split = trazor.Puzzle.from_text(self.SPLIT).unique()
        self.assertEqual(split.reasons[0].squares, [(2, 5)])

    def test_hints_name_the_forced_steps(self):
        worked = trazor.Puzzle.read(EXAMPLES / "worked.txt").hints()
        self.assertEqual(worked.answer, "several")
        self.assertIn(worked.path, ["dxs", "xde"])
        self.assertEqual(worked.forced, [((2, 3), (3, 3)), ((3, 3), (3, 2))])
        self.assertEqual(worked.steps, 3)
        for name in ("corridor.txt", "room4.txt", "worked.txt"):
            with self.subTest(name):
                hints = trazor.Puzzle.read(EXAMPLES / name).hints()
                summary = run(TRAZOR_PIC, "hints", EXAMPLES / name).stdout.decode().splitlines()[0]
                self.assertEqual(summary.split(": ")[1],
                                 f"{len(hints.forced)} of {hints.steps} steps are forced")
        corridor = trazor.Puzzle.read(EXAMPLES / "corridor.txt").hints()
        self.assertEqual(corridor.answer, "one")
        self.assertEqual(len(corridor.forced), len(corridor.path))
        dead_ends = trazor.Puzzle.from_text(self.DEAD_ENDS).hints()
        self.assertEqual((dead_ends.answer, dead_ends.forced), ("none", []))
        self.assertEqual(dead_ends.reasons[0].squares, [(2, 5), (3, 6)])
        self.assertEqual((dead_ends.path, dead_ends.steps), (None, None))

    def test_generate_is_trazor_pics_and_has_one_path(self):
        for width, height, seed in [(5, 4, 0), (6, 6, 1), (2, 2, 7), (9, 3, 2**64 - 1), (31, 2, 3),
                                    (2, 38, 4)]:
            with self.subTest(size=(width, height), seed=seed):
                made = trazor.generate(width, height, seed=seed)
                out = self.folder / "generated.txt"
                run(TRAZOR_PIC, "generate", width, height, "--seed", seed, "-o", out)
                # The same puzzle as trazor-pic's; its file may keep wall
                # columns past the last floor that the picture leaves out.
                self.assertEqual(made.to_bytes(), trazor.Puzzle.read(out).to_bytes())
                self.assertEqual(made.to_bytes(), trazor.generate(width, height, seed).to_bytes())
                self.assertEqual(made.unique().answer, "one")
                self.assertEqual(made.count(), 1)
        pictures = {trazor.generate(8, 8, seed).to_text() for seed in range(5)}
        self.assertGreater(len(pictures), 1)
        # The default seed is trazor-pic's: 1.
        out = self.folder / "default.txt"
        run(TRAZOR_PIC, "generate", 5, 4, "-o", out)
        self.assertEqual(trazor.generate(5, 4), trazor.Puzzle.read(out))

    def test_generate_takes_trazor_pics_options(self):
        # Each call against trazor-pic generate with the same options; a
        # list of puzzles against the files of --count.
        cases = [((6, 6, 2), {"walls": 30}, ["--walls", 30]),
                 ((7, 5, 3), {"start": "corner"}, ["--start", "corner"]),
                 ((7, 5, 3), {"start": "edge"}, ["--start", "edge"]),
                 ((7, 7, 4), {"start": "inside"}, ["--start", "inside"]),
                 ((6, 6, 5), {"start": (3, 4)}, ["--start", "3:4"]),
                 ((9, 9, 1), {"grade": "medium"}, ["--grade", "medium"]),
                 ((6, 6, 7), {"grade": "easy", "count": 3, "walls": 20}, ["--grade", "easy",
                                                                         "--count", 3,
                                                                         "--walls", 20])]
        for (width, height, seed), options, words in cases:
            with self.subTest(**options):
                made = trazor.generate(width, height, seed, **options)
                run(TRAZOR_PIC, "generate", width, height, "--seed", seed, *words,
                    "-o", self.folder / "p%d.txt")
                files = sorted(self.folder.glob("p*.txt"))
                wanted = [trazor.Puzzle.read(path) for path in files]
                self.assertEqual(made if "count" in options else [made], wanted)
                for path in files:
                    path.unlink()
        self.assertEqual(trazor.generate(6, 6, 5, start=(3, 4)).start, (3, 4))

    def test_generate_refuses_options_outside_their_range(self):
        cases = [({"walls": 101}, ValueError), ({"walls": -1}, ValueError),
                 ({"count": 0}, ValueError), ({"count": 10001}, ValueError),
                 ({"grade": "beyond"}, trazor.PuzzleError), ({"start": "middle"}, trazor.PuzzleError),
                 ({"start": (1, 3)}, trazor.PuzzleError), ({"start": (2, 7)}, trazor.PuzzleError),
                 ({"seed": -1}, ValueError), ({"seed": 2**64}, ValueError),
                 ({"walls": "10"}, TypeError)]
        for options, error in cases:
            with self.subTest(**options):
                with self.assertRaises(error):
                    trazor.generate(5, 5, **options)

    def test_grade_is_trazor_pics(self):
        for name in ("corridor.txt", "worked.txt", "blocked.txt", "room4.txt", "open6.txt"):
            with self.subTest(name):
                path = EXAMPLES / name
                said = json.loads(run(TRAZOR_PIC, "grade", "--explain", "--json", path).stdout)
                grade = trazor.Puzzle.read(path).grade(explain=True)
                self.assertEqual(plain(grade),
                                 {key: value for key, value in said.items() if key != "file"})
                self.assertEqual(trazor.Puzzle.read(path).grade().trail, [])

    def test_generate_refuses_sizes_as_trazor_pic_does(self):
        for width, height in [(1, 5), (32, 5), (5, 1), (5, 39), (0, 0), (-3, 4)]:
            with self.subTest(size=(width, height)):
                with self.assertRaises(ValueError) as raised:
                    trazor.generate(width, height)
                said = run(TRAZOR_PIC, "generate", width, height)
                self.assertEqual(str(raised.exception), pic_message(said).splitlines()[0])


class PictureTest(Scratch):
    PICTURES = {
        "framed": "#####\n#S..#\n#...#\n#####\n",
        "unframed": "S..\n...\n",
        "blanks are walls": "S.. \n. ..\n....\n",
        "full-width": "■■■■\n■◆　■\n■　　■\n■■■■\n",
        "bom and crlf": "\ufeffS.\r\n..  \r\n\r\n",
        "two rows of walls": "######\n######\n#S...#\n######\n",
    }

    def made_by_make(self, text):
        return self.puzzle_file(text).read_bytes()

    def test_to_bytes_are_what_make_writes(self):
        for name, text in self.PICTURES.items():
            with self.subTest(name):
                self.assertEqual(trazor.Puzzle.from_text(text).to_bytes(), self.made_by_make(text))

    def test_to_text_turns_back_into_the_same_puzzle(self):
        puzzles = [trazor.Puzzle.read(EXAMPLES / name) for name in FIRST_ONLY]
        puzzles += [trazor.Puzzle.from_text(text) for text in self.PICTURES.values()]
        for puzzle in puzzles:
            with self.subTest(puzzle.to_text()):
                again = trazor.Puzzle.from_text(puzzle.to_text())
                self.assertEqual(again.to_text(), puzzle.to_text())
                self.assertEqual(again.to_bytes(), puzzle.to_bytes())
                self.assertEqual(again.first_path(), puzzle.first_path())
                self.assertEqual(set(puzzle.to_text()), set("#.S\n"))
        path = self.write("again.txt", puzzles[2].to_bytes())
        self.assertEqual(list(trazor.Puzzle.read(path).paths()),
                         trazor_paths(EXAMPLES / FIRST_ONLY[2]))

    def test_a_bad_picture_is_refused_with_makes_words(self):
        cases = ["#x\n", "S.\nS.\n", "...\n", "S\n", "", "\n\n",
                 "#S" + "." * 31 + "\n", "\n".join(["S."] + [".."] * 38), "\x81\x9f\x81\x40\n"]
        for text in cases:
            with self.subTest(text):
                with self.assertRaises(ValueError) as raised:
                    trazor.Puzzle.from_text(text)
                made = run(TRAZOR_PIC, "make", self.write("picture", text), "out",
                           cwd=self.folder)
                self.assertNotEqual(made.returncode, 0)
                said = pic_message(made).replace(str(self.folder / "picture"), "picture")
                self.assertEqual(str(raised.exception), said)

    def test_a_frame_left_out_is_a_warning_with_makes_words(self):
        text = "#S" + "." * 30 + "\n#" + "." * 31 + "\n"
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            puzzle = trazor.Puzzle.from_text(text)
        made = run(TRAZOR_PIC, "make", self.write("picture", text), "out", cwd=self.folder)
        said = pic_message(made).replace(str(self.folder / "picture"), "picture")
        self.assertEqual([str(warning.message) for warning in caught], [said])
        self.assertEqual(puzzle.to_bytes(), (self.folder / "out").read_bytes())


class SettingsTest(unittest.TestCase):
    """TRAZOR_MEMORY and TRAZOR_THREADS as the programs read them, at each
    question: a value that does not read is warned of in trazor's words and
    its default applies; one that reads raises nothing."""

    def setUp(self):
        self.saved = {name: os.environ.get(name) for name in ("TRAZOR_MEMORY", "TRAZOR_THREADS")}

    def tearDown(self):
        for name, value in self.saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value

    def test_the_same_refusals_as_the_programs(self):
        cases = [{"TRAZOR_MEMORY": "8G", "TRAZOR_THREADS": "2"},
                 {"TRAZOR_MEMORY": "", "TRAZOR_THREADS": ""},
                 {"TRAZOR_MEMORY": "8GB", "TRAZOR_THREADS": "1"},
                 {"TRAZOR_MEMORY": "-1", "TRAZOR_THREADS": "65"},
                 {"TRAZOR_THREADS": "x\x1b"}]
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "room"
            made = run(TRAZOR_PIC, "make", self.picture(folder), path)
            self.assertEqual(made.returncode, 0, made.stderr)
            for case in cases:
                with self.subTest(case=case):
                    for name in self.saved:
                        os.environ.pop(name, None)
                    os.environ.update(case)
                    said = subprocess.run([TRAZOR, "-c", "-a", path], capture_output=True,
                                          stdin=subprocess.DEVNULL, timeout=120).stderr.decode()
                    lines = [line.removeprefix("trazor: ") for line in said.splitlines()]
                    puzzle = trazor.Puzzle.read(path)
                    for question in (puzzle.count, puzzle.first_path, puzzle.hints):
                        with warnings.catch_warnings(record=True) as caught:
                            warnings.simplefilter("always")
                            question()
                        self.assertEqual([str(w.message) for w in caught], lines)
                        self.assertTrue(all(w.category is RuntimeWarning for w in caught))
                    self.assertEqual(puzzle.count(), 52)

    def picture(self, folder):
        picture = pathlib.Path(folder) / "room.txt"
        picture.write_text(room(4, 4))
        return picture


class ThreadsTest(unittest.TestCase):
    def test_questions_side_by_side_answer_as_one_at_a_time(self):
        # Every kind of question on different puzzles, each asked three
        # times over, all on threads of their own that start together;
        # large.txt is not counted (minutes).
        large = trazor.Puzzle.read(EXAMPLES / "large.txt")
        puzzles = [trazor.Puzzle.read(EXAMPLES / name) for name in WALKED] + [large]
        puzzles += [trazor.generate(7, 6, seed) for seed in range(3)]
        puzzles += [trazor.generate(12, 12, 1), trazor.Puzzle.from_text(room(11, 11))]
        asks = {"first_path": lambda p: p.first_path(),
                "paths": lambda p: list(itertools.islice(p.paths(), 3000)),
                "count": lambda p: p.count(), "exists": lambda p: p.exists(),
                "unique": lambda p: p.unique(), "hints": lambda p: p.hints()}
        questions = [(k, name) for k in range(len(puzzles)) for name in asks
                     if not (name == "count" and puzzles[k] is large)]
        alone = {(k, name): asks[name](puzzles[k]) for k, name in questions}
        together = [(k, name) for k, name in questions for _ in range(3)]
        answers = [None] * len(together)
        start = threading.Barrier(len(together))

        def answer(n):
            k, name = together[n]
            start.wait()
            answers[n] = asks[name](puzzles[k])

        threads = [threading.Thread(target=answer, args=(n,)) for n in range(len(together))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for n, question in enumerate(together):
            with self.subTest(question):
                self.assertEqual(answers[n], alone[question])

    def test_two_slow_counts_run_at_the_same_time(self):
        # Two counts of an open 13 x 13 on one thread each, over a second
        # apiece: side by side, each runs while the other runs (each starts
        # before the other ends), with the same count. (That neither waits for
        # the other is shown by the walk held open below; the processor time
        # against the wall clock would tell it too, but not on a loaded
        # machine.)
        puzzle = trazor.Puzzle.from_text(room(13, 13))
        expected = puzzle.count(threads=1)
        times, counts = {}, {}

        def count(name):
            began = time.monotonic()
            counts[name] = puzzle.count(threads=1)
            times[name] = (began, time.monotonic())

        threads = [threading.Thread(target=count, args=(name,)) for name in "ab"]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(counts, {"a": expected, "b": expected})
        (a_began, a_ended), (b_began, b_ended) = times["a"], times["b"]
        self.assertTrue(a_began < b_ended and b_began < a_ended, times)

    def test_questions_go_on_while_another_thread_holds_a_walk_open(self):
        # A walk left open on one thread, its search waiting for room in its
        # queue, holds back no question of another thread.
        puzzle = trazor.Puzzle.from_text(room(7, 7))
        walk = puzzle.paths()
        first = next(walk)
        answers = {}
        other = threading.Thread(target=lambda: answers.update(
            count=puzzle.count(), first=puzzle.first_path(),
            worked=list(trazor.Puzzle.read(EXAMPLES / "worked.txt").paths()),
            hints=trazor.Puzzle.read(EXAMPLES / "corridor.txt").hints().answer))
        other.start()
        other.join(60)
        self.assertFalse(other.is_alive(), "the questions waited for the open walk")
        self.assertEqual(answers, {"count": 1510446, "first": first, "worked": ["dxs", "xde"],
                                   "hints": "one"})
        self.assertEqual(len(set(itertools.islice(walk, 1000))), 1000)
        walk.close()

    def test_python_threads_run_while_a_question_works(self):
        # One thread's count of an open 13 x 13 takes over a second anywhere.
        puzzle = trazor.Puzzle.from_text(room(13, 13))
        thread = threading.Thread(target=lambda: puzzle.count(threads=1))
        began = time.monotonic()
        thread.start()
        longest_gap, last = 0.0, time.monotonic()
        while thread.is_alive():
            now = time.monotonic()
            longest_gap, last = max(longest_gap, now - last), now
        took = time.monotonic() - began
        self.assertGreater(took, 0.5)
        self.assertLess(longest_gap, took / 2)

    # Under AddressSanitizer the process's end, while a daemon thread is
    # between two paths of its walk, now and then trips the sanitizer's own
    # check of that thread's stack (in its sigaltstack wrapper).
    @unittest.skipIf(UNDER_ASAN, "the sanitizer's check of a thread's stack at the end")
    def test_python_ends_while_a_daemon_thread_waits_for_a_question(self):
        # The count walks every path of an open 8 x 8 (no memory for the
        # sweep), far longer than the script runs.
        script = ("import threading, time, trazor\n"
                  f"p = trazor.Puzzle.from_text({room(8, 8)!r})\n"
                  "threading.Thread(target=lambda: p.count(memory=0), daemon=True).start()\n"
                  "threading.Thread(target=lambda: list(p.paths()), daemon=True).start()\n"
                  "time.sleep(0.3)\n"
                  "print('done')\n")
        ended = subprocess.run([sys.executable, "-c", script], capture_output=True, timeout=60)
        self.assertEqual((ended.returncode, ended.stdout, ended.stderr), (0, b"done\n", b""))


if __name__ == "__main__":
    unittest.main()
