"""The same questions through every front end give the same answers.

Each question is asked of trazor-pic on the command line (--json), of the
studio's API (trazor-pic serve --port 0, over HTTP) and of the Python
module, on the same pictures: one path, several, none by a quick reason,
none by colours, none shown only by the engine. Their objects are compared
field by field: the same names, the same squares counted from 1, the same
empty values. What each front end adds of its own is left out: trazor-pic's
"file", the API's "answer" word of grade and generate and its "picture";
Python's Grade always has a trail; Python's generate gives a Puzzle. A
numbered picture is asked of the three too: trazor-pic's line ends with the
rules it kept, which Python's Puzzle has as its properties and the API is
sent beside the picture.
CTest runs this file with the module's other tests (test_trazor.py).
"""

import json
import os
import subprocess
import unittest
import urllib.request

import trazor
from test_trazor import Scratch

TRAZOR = os.path.abspath(os.environ.get("TRAZOR_BINARY", "build/trazor"))
TRAZOR_PIC = os.path.abspath(os.environ.get("TRAZOR_PIC_BINARY", "build/trazor-pic"))

PICTURES = {
    "one path": "S..\n",
    "several": "S..\n...\n",
    "none by a reason": "S.#.\n",
    "none by colours": "#.S.\n",
    "none by the engine": "S....\n.##..\n.....\n",
}

# Numbered pictures: several paths, and none for the order of the numbers.
NUMBERED = {
    "several": ("S.....\n......\n......\n......\n......\n......\n"
                "2 at 3:4\n3 at 5:2\n4 at 6:5\nwall 2:2 2:3\nwall 4:1 5:1\nwall 3:5 4:5\n"),
    "none": "S...\n2 at 1:4\n3 at 1:2\n",
}

GENERATE = [
    ({"width": 5, "height": 4, "seed": 3}, {}, []),
    ({"width": 6, "height": 5, "seed": 2, "start": "edge"}, {"start": "edge"},
     ["--start", "edge"]),
    ({"width": 6, "height": 6, "seed": 5, "start": "3:4", "walls": 30},
     {"start": (3, 4), "walls": 30}, ["--start", "3:4", "--walls", "30"]),
    # Seed 3 from a start inside steers to medium at 7 x 6 in a batch or two:
    # the studio's time bound holds for it under the sanitizers on a small
    # machine too.
    ({"width": 7, "height": 6, "seed": 3, "grade": "medium", "start": "inside"},
     {"grade": "medium", "start": "inside"}, ["--grade", "medium", "--start", "inside"]),
]


def plain(value):
    """A result as its JSON has it: named tuples as objects, tuples as lists."""
    if hasattr(value, "_asdict"):
        return {key: plain(item) for key, item in value._asdict().items()}
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    return value


def without(obj, *keys):
    return {key: value for key, value in obj.items() if key not in keys}


def pic(*args):
    done = subprocess.run([TRAZOR_PIC, *map(str, args)], capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=120)
    return done.stdout


def pic_json(*args):
    lines = pic(*args).decode().splitlines()
    assert len(lines) == 1, lines
    return json.loads(lines[0])


class Studio:
    """trazor-pic serve on a free port, asked over HTTP."""

    def __init__(self):
        self.server = subprocess.Popen([TRAZOR_PIC, "serve", "--port", "0"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       stdin=subprocess.DEVNULL, text=True)
        line = self.server.stdout.readline()
        if "http://" not in line:
            self.close()
            raise AssertionError(f"serve printed no address: {line!r}")
        self.url = line[line.index("http://"):].strip().rstrip("/")

    def post(self, route, body):
        request = urllib.request.Request(self.url + route, data=json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=120) as reply:
            return reply.read()

    def ask(self, route, body):
        return json.loads(self.post(route, body))

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=30)
        self.server.stdout.close()


class AnswersTest(Scratch):
    @classmethod
    def setUpClass(cls):
        cls.studio = Studio()

    @classmethod
    def tearDownClass(cls):
        cls.studio.close()

    def puzzle(self, name, picture):
        """The picture as a puzzle file that trazor-pic make writes, and as a Puzzle."""
        source = self.folder / (name + ".picture")
        source.write_text(picture)
        made = self.folder / (name + ".txt")
        subprocess.run([TRAZOR_PIC, "make", source, made], check=True, capture_output=True)
        return made, trazor.Puzzle.from_text(picture)

    def test_the_maker_questions(self):
        for name, picture in PICTURES.items():
            with self.subTest(name):
                path, puzzle = self.puzzle("p", picture)
                body = {"picture": picture}
                cli = without(pic_json("unique", "--json", path), "file")
                self.assertEqual(cli, self.studio.ask("/api/unique", body))
                self.assertEqual(cli, plain(puzzle.unique()))

                cli = without(pic_json("hints", "--json", path), "file")
                self.assertEqual(cli, self.studio.ask("/api/hints", body))
                self.assertEqual(cli, plain(puzzle.hints()))
                if cli["answer"] == "none":
                    self.assertIsNone(cli["path"])
                    self.assertIsNone(cli["steps"])

                cli = without(pic_json("grade", "--explain", "--json", path), "file")
                api = self.studio.ask("/api/grade", dict(body, explain=True))
                self.assertEqual(api.pop("answer"), "graded")
                self.assertEqual(cli, api)
                self.assertEqual(cli, plain(puzzle.grade(explain=True)))
                plain_grade = without(pic_json("grade", "--json", path), "file")
                self.assertEqual(plain_grade, without(plain(puzzle.grade()), "trail"))
                self.assertEqual(puzzle.grade().trail, [])

    def test_a_numbered_picture_keeps_its_rules(self):
        for name, picture in NUMBERED.items():
            with self.subTest(name):
                path = self.folder / (name + ".txt")
                path.write_text(picture)
                puzzle = trazor.Puzzle.from_text(picture)
                rules = {"numbers": plain(puzzle.numbers), "end": plain(puzzle.end),
                         "walls": plain(puzzle.walls)}
                framed = "".join(line + "\n" for line in puzzle.to_text().splitlines()
                                 if line[:1] in "#.S")
                body = {"picture": framed, "rules": rules}
                for question, ours in (("unique", puzzle.unique()), ("hints", puzzle.hints())):
                    cli = pic_json(question, "--json", path)
                    self.assertEqual(list(cli)[-1], "rules")
                    self.assertEqual(cli["rules"], rules)
                    self.assertEqual(without(cli, "file", "rules"), plain(ours))
                    self.assertEqual(self.studio.ask("/api/" + question, body), plain(ours))
                self.assertEqual(puzzle.unique().answer, name)
                first = pic("solve", path).decode()
                self.assertEqual(first, f"{path}: first path: {puzzle.first_path()}\n"
                                 if puzzle.exists() else f"{path}: 0 paths\n")
                self.assertEqual(pic("solve", "--count", path).decode(),
                                 f"{path}: {puzzle.count()} path{'' if puzzle.count() == 1 else 's'}\n")
                self.assertEqual(pic("text", path).decode(), puzzle.to_text())
                self.assertEqual(puzzle.numbers[0], puzzle.start)
        self.assertEqual(trazor.Puzzle.from_text("S...\n").count(), 1)

    def test_check_and_its_reasons(self):
        fields = ("floor", "start", "colours", "reasons")
        for name, picture in PICTURES.items():
            with self.subTest(name):
                path, puzzle = self.puzzle("p", picture)
                cli = pic_json("check", "--json", path)
                api = self.studio.ask("/api/check", {"picture": picture})
                ours = plain(puzzle.check())
                self.assertEqual(list(ours), list(fields))
                self.assertEqual({key: cli[key] for key in fields}, ours)
                self.assertEqual({key: api[key] for key in fields}, ours)
                # The colours' reason, when they allow no path, among the
                # reasons and with no squares; no field of its own.
                by_colours = [reason for reason in ours["reasons"]
                              if reason["text"].startswith("colours: ")]
                self.assertEqual(len(by_colours), 0 if ours["colours"]["path_may_cover"] else 1)
                self.assertTrue(all(reason["squares"] == [] for reason in by_colours))
        self.assertEqual(trazor.Puzzle.from_text(PICTURES["none by colours"]).check().colours,
                         (0, 2, False))

    def test_first_path_count_text_and_bytes(self):
        for name, picture in PICTURES.items():
            with self.subTest(name):
                path, puzzle = self.puzzle("p", picture)
                body = {"picture": picture}
                solved = self.studio.ask("/api/solve", body)
                self.assertEqual(solved["path"], puzzle.first_path())
                self.assertEqual(solved["count"], str(puzzle.count()))
                # trazor's own: the file's line, then the path; or "failed".
                lines = subprocess.run([TRAZOR, path], capture_output=True,
                                       stdin=subprocess.DEVNULL).stdout.decode().splitlines()
                self.assertEqual(None if lines == ["failed"] else lines[1], puzzle.first_path())
                if solved["answer"] == "none":
                    self.assertIsNone(solved["path"])
                text = pic("text", path).decode()
                self.assertEqual(text, self.studio.post("/api/text", body).decode())
                self.assertEqual(text, puzzle.to_text())
                self.assertEqual(path.read_bytes(), self.studio.post("/api/make", body))
                self.assertEqual(path.read_bytes(), puzzle.to_bytes())

    def test_generate_with_its_options(self):
        for asked, options, words in GENERATE:
            with self.subTest(**asked):
                out = self.folder / "g.txt"
                cli = without(pic_json("generate", asked["width"], asked["height"], "--seed",
                                       asked["seed"], *words, "--json", "-o", out), "file")
                api = self.studio.ask("/api/generate", asked)
                self.assertEqual(api.pop("answer"), "done")
                picture = api.pop("picture")
                self.assertEqual(cli, api)
                made = trazor.generate(asked["width"], asked["height"], asked["seed"], **options)
                self.assertEqual(made, trazor.Puzzle.read(out))
                self.assertEqual(made, trazor.Puzzle.from_text(picture))
                self.assertEqual(made.check().floor, cli["floor"])
                if isinstance(options.get("start"), tuple):
                    self.assertEqual(made.start, options["start"])
                    self.assertEqual(made.check().start, options["start"])


if __name__ == "__main__":
    unittest.main()
