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
WALKED = ["worked.txt", "corridor.txt", "room4.txt", "open6.txt", "blocked.txt"]
FIRST_ONLY = WALKED + ["large.txt"]


def room(width, height):
    """An open room of width x height squares in a frame, started at its top left."""
    rows = ["S" + "." * (width - 1)] + ["." * width] * (height - 1)
    return "\n".join(["#" * (width + 2)] + ["#" + row + "#" for row in rows] + ["#" * (width + 2)])


def run(program, *args, cwd=None):
    return subprocess.run([program, *map(str, args)], cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=120)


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
        # An open 7 x 7 has about 100 million paths: walking them all would
        # take minutes, so the first ones come while the search goes on, and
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

    def test_an_open_walk_of_this_thread_is_named_not_waited_for(self):
        # Until the solver's engines are values, an open walk holds them; a
        # question of the thread that should take its paths would wait for
        # ever, and is refused instead.
        puzzle = trazor.Puzzle.read(EXAMPLES / "open6.txt")
        paths = puzzle.paths()
        next(paths)
        with self.assertRaisesRegex(RuntimeError, "close it first"):
            puzzle.count()
        paths.close()
        self.assertEqual(puzzle.count(), 22144)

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
        self.assertEqual(corridor.unique(), ("one", trazor_paths(EXAMPLES / "corridor.txt"), []))
        worked = trazor.Puzzle.read(EXAMPLES / "worked.txt").unique()
        self.assertEqual(worked.answer, "several")
        self.assertEqual(sorted(worked.paths), ["dxs", "xde"])
        blocked = trazor.Puzzle.read(EXAMPLES / "blocked.txt").unique()
        self.assertEqual(blocked, ("none", [], []))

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
                        self.assertEqual(lines[row][col], ".", reason.text)
                        self.assertIn(f"{row + 1}:{col + 1}", reason.text)
        split = trazor.Puzzle.from_text(self.SPLIT).unique()
        self.assertEqual(split.reasons[0].squares, [(1, 4)])

    def test_hints_name_the_forced_steps(self):
        worked = trazor.Puzzle.read(EXAMPLES / "worked.txt").hints()
        self.assertEqual(worked.answer, "several")
        self.assertIn(worked.path, ["dxs", "xde"])
        self.assertEqual(worked.forced, [((1, 2), "x"), ((2, 2), "s")])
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
        self.assertEqual(dead_ends.reasons[0].squares, [(1, 4), (2, 5)])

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
        self.assertEqual(trazor.generate(5, 4).to_bytes(), trazor.generate(5, 4, 0).to_bytes())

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


class ThreadsTest(unittest.TestCase):
    def test_questions_side_by_side_answer_as_one_at_a_time(self):
        puzzles = [trazor.Puzzle.read(EXAMPLES / name) for name in WALKED]
        puzzles += [trazor.generate(7, 6, seed) for seed in range(3)]
        questions = [(puzzle, ask) for puzzle in puzzles
                     for ask in (lambda p: p.first_path(), lambda p: list(p.paths()),
                                 lambda p: p.count(), lambda p: p.exists(),
                                 lambda p: p.unique(), lambda p: p.hints())]
        alone = [ask(puzzle) for puzzle, ask in questions]
        side_by_side = [None] * len(questions)

        def answer(k):
            puzzle, ask = questions[k]
            side_by_side[k] = ask(puzzle)

        threads = [threading.Thread(target=answer, args=(k,)) for k in range(len(questions))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(side_by_side, alone)

    def test_python_threads_run_while_a_question_works(self):
        puzzle = trazor.Puzzle.from_text(room(13, 13))
        thread = threading.Thread(target=puzzle.count)
        began = time.monotonic()
        thread.start()
        longest_gap, last = 0.0, time.monotonic()
        while thread.is_alive():
            now = time.monotonic()
            longest_gap, last = max(longest_gap, now - last), now
        took = time.monotonic() - began
        self.assertGreater(took, 0.5)
        self.assertLess(longest_gap, took / 2)

    def test_python_ends_while_a_daemon_thread_waits_for_a_question(self):
        # The count walks every path of an open 7 x 7 (no memory for the
        # sweep), far longer than the script runs.
        script = ("import threading, time, trazor\n"
                  f"p = trazor.Puzzle.from_text({room(7, 7)!r})\n"
                  "threading.Thread(target=p.count, daemon=True).start()\n"
                  "threading.Thread(target=lambda: list(p.paths()), daemon=True).start()\n"
                  "time.sleep(0.3)\n"
                  "print('done')\n")
        ended = subprocess.run([sys.executable, "-c", script], capture_output=True, timeout=60,
                               env=dict(os.environ, TRAZOR_MEMORY="0"))
        self.assertEqual((ended.returncode, ended.stdout, ended.stderr), (0, b"done\n", b""))


if __name__ == "__main__":
    unittest.main()
