#!/usr/bin/env python3
"""The studio in a real browser: headless Chromium, driven by selenium, uses
the page that `trazor-pic serve --port 0` serves, as a puzzle maker would. It
draws a puzzle by clicks and sees the verdict go from at least two paths to
exactly one as a wall is added, with the number of paths the solver counts,
undoes that, shows hints, plays the path,
marks the squares of a picture without a path, generates a puzzle (and the
next seed's with New), opens a
text picture from disk, plays the puzzle blind (the path hidden, as the
screenshot's pixels show; a wrong step marked; a deduction explained; the
path revealed and walked to the end), draws a numbered puzzle (numbers
placed and renumbered, a wall between squares, an end placed and taken off,
played, saved and opened with its rules), generates a numbered puzzle (its
numbers and walls between squares drawn, exactly one path, New's next seed;
walls between squares alone within the bound asked), keeps the grid in place while the
panel's text changes, shows a verdict of an older picture as pending, and saves the puzzle file, which the solver then
counts (`trazor -c -a`: one path), the text picture (which trazor-pic make
makes into the same puzzle file) and the SVG with the path, and fills the
print view. It sees the page as its user does (the elements, the SVG drawn,
the files downloaded) and, where it waits for an answer, asks the page's own
model module, which it imports itself.

usage: studio_browser_test.py TRAZOR-PIC TRAZOR

Exits 77 (skipped) only when Chromium, chromedriver or selenium is missing.
TRAZOR_CHROMIUM and TRAZOR_CHROMEDRIVER name them where they are not on
PATH; TRAZOR_SCREENSHOTS names a folder for screenshots of the page.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77


def find_browser():
    """Chromium and its driver, or a reason why the test cannot run."""
    chromium = os.environ.get("TRAZOR_CHROMIUM") or next(
        filter(None, map(shutil.which, ["chromium", "chromium-browser", "google-chrome"])), None)
    driver = os.environ.get("TRAZOR_CHROMEDRIVER") or shutil.which("chromedriver")
    if not chromium:
        return None, None, "no Chromium (install chromium, or set TRAZOR_CHROMIUM)"
    if not driver:
        return None, None, "no chromedriver (install chromium-driver, or set TRAZOR_CHROMEDRIVER)"
    try:
        import selenium  # noqa: F401
    except ImportError:
        return None, None, f"no selenium for {sys.executable} (install python3-selenium)"
    return chromium, driver, None


class Studio:
    """The server, the browser on its page, and a folder for downloads."""

    def __init__(self, pic, chromium, driver):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.server = subprocess.Popen([pic, "serve", "--port", "0"], stdout=subprocess.PIPE,
                                       text=True)
        line = self.server.stdout.readline()
        if "http://" not in line:
            raise AssertionError(f"serve printed no address: {line!r}")
        self.url = line[line.index("http://"):].strip()
        self.profile = tempfile.mkdtemp(prefix="trazor-chromium-")
        self.downloads = tempfile.mkdtemp(prefix="trazor-downloads-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ["--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1400,1000",
                     f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {
            "download.default_directory": self.downloads,
            "download.prompt_for_download": False,
        })
        self.browser = webdriver.Chrome(service=Service(driver), options=options)
        self.browser.get(self.url)
        self.wait_for_verdict()

    def close(self):
        self.browser.quit()
        self.server.terminate()
        status = self.server.wait(timeout=10)
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)
        if status != 0:
            raise AssertionError(f"the server ended with status {status} on SIGTERM")

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def model(self, expression):
        """The value of an expression of `model` and `isCurrent`, the page's
        model module as the test imports it."""
        return self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "import('/model.js').then(({ model, isCurrent }) => done(" + expression + "));")

    def click(self, element_id):
        self.browser.find_element("id", element_id).click()

    def click_square(self, row, col):
        from selenium.webdriver.common.action_chains import ActionChains
        square = self.browser.find_element("id", f"c-{row}-{col}")
        ActionChains(self.browser).move_to_element(square).click().perform()

    def key(self, key, control=False):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        actions = ActionChains(self.browser)
        if control:
            actions.key_down(Keys.CONTROL)
        actions.send_keys(key)
        if control:
            actions.key_up(Keys.CONTROL)
        actions.perform()

    def set_number(self, element_id, value):
        field = self.browser.find_element("id", element_id)
        field.clear()
        field.send_keys(str(value))

    def wait(self, condition, what, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.02)
        raise AssertionError(f"waited {seconds} s for {what}")

    def wait_for_verdict(self):
        """The verdict of the latest edit, once it has come: (answer, words)."""
        self.wait(lambda: self.model("model.edit > 0 && isCurrent(model.verdict)"), "the verdict")
        box = self.browser.find_element("id", "verdict")
        return box.get_attribute("data-answer"), self.browser.find_element(
            "id", "verdict-word").text

    def wait_for_count(self):
        """The number of paths shown for the latest edit, once it has come."""
        self.wait(lambda: self.model("isCurrent(model.count)"), "the count")
        return self.browser.find_element("id", "count-summary").text

    def new_grid(self, width, height):
        self.set_number("width", width)
        self.set_number("height", height)
        self.click("clear")
        return self.wait_for_verdict()

    def screenshot(self, name):
        folder = os.environ.get("TRAZOR_SCREENSHOTS")
        if folder:
            self.browser.save_screenshot(os.path.join(folder, name + ".png"))


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def draw_two_then_one(studio):
    # A 3 x 3 room with a wall in the middle is a ring, which the path goes
    # round either way; a wall beside the start leaves a line: one path.
    studio.new_grid(3, 3)
    studio.click_square(1, 1)
    answer, words = studio.wait_for_verdict()
    expect(answer == "several" and words.startswith("At least two paths"),
           f"a ring: {answer} {words!r}")
    expect(studio.js("return document.querySelectorAll('#paths polyline').length") == 2,
           "the two paths are drawn")
    expect(studio.js("return document.querySelectorAll('#marks circle').length") == 1,
           "one mark where the paths part, not one on every square where they differ")
    first, second = studio.js("return ['path-1', 'path-2'].map((id) =>"
                              " Number(getComputedStyle(document.getElementById(id)).opacity))")
    expect(second < first, f"the second path lighter: opacity {second} against {first}")
    count = studio.wait_for_count()
    expect(count == "Paths in all: 2", f"the ring's paths counted: {count!r}")
    studio.click_square(0, 1)
    answer, words = studio.wait_for_verdict()
    expect(answer == "one" and words.startswith("Exactly one path"), f"a line: {answer} {words!r}")
    count = studio.wait_for_count()
    expect(count == "Paths in all: 1", f"the line's path counted: {count!r}")
    studio.screenshot("one-path")


def undo_and_redo(studio):
    studio.key("z", control=True)
    answer, _ = studio.wait_for_verdict()
    expect(answer == "several", f"undo brings the ring back: {answer}")
    studio.click("redo")
    answer, _ = studio.wait_for_verdict()
    expect(answer == "one", f"redo brings the line back: {answer}")


def hints_and_play(studio):
    studio.key("h")
    studio.wait(lambda: studio.model("isCurrent(model.hints)"), "the hints")
    summary = studio.browser.find_element("id", "hints-summary").text
    # The line of seven squares: every one of its six steps is forced.
    expect(summary.startswith("6 of 6 steps are forced"), f"hints: {summary!r}")
    expect(studio.js("return document.querySelectorAll('#hint-steps line').length") == 6,
           "six forced steps drawn")
    studio.click("play")
    studio.wait(lambda: studio.js("return document.getElementById('walker') &&"
                                  " document.getElementById('path-1').points.length == 7"),
                "the path played to its end")
    studio.key("h")


def no_path_marked(studio):
    # A floor square walled in on its own: the reasons name it, and it is marked.
    studio.new_grid(4, 3)
    for row, col in [(0, 2), (1, 3)]:
        studio.click_square(row, col)
    answer, words = studio.wait_for_verdict()
    expect(answer == "none" and words == "No path", f"a walled-in square: {answer} {words!r}")
    count = studio.wait_for_count()
    expect(count == "Paths in all: 0", f"no path counted: {count!r}")
    reasons = studio.browser.find_element("id", "reasons").text
    # Named by line and column of the picture saved, whose first line and
    # column are the frame.
    expect("2:5" in reasons, f"the reasons name the square 2:5: {reasons!r}")
    expect(studio.js("return document.querySelectorAll('#marks .reason-mark').length") >= 1,
           "the squares the reasons name are marked")
    studio.screenshot("no-path")


def generate_and_save(studio, trazor):
    studio.set_number("width", 7)
    studio.set_number("height", 6)
    studio.set_number("seed", 5)
    studio.click("generate")
    studio.wait(lambda: "Generated" in studio.browser.find_element("id", "status").text,
                "the generated puzzle")
    answer, _ = studio.wait_for_verdict()
    expect(answer == "one", f"a generated puzzle has one path: {answer}")
    expect(studio.js("return [document.getElementById('width').value,"
                     " document.getElementById('height').value]") == ["7", "6"],
           "the generated size in the size fields")
    expect(studio.js("return document.querySelectorAll('#cells rect').length") == 42,
           "the generated size drawn")
    count = studio.wait_for_count()
    expect(count == "Paths in all: 1", f"a generated puzzle's count: {count!r}")
    studio.screenshot("generated")
    studio.click("save-puzzle")
    saved = os.path.join(studio.downloads, "puzzle.txt")
    studio.wait(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0, "the saved puzzle")
    data = open(saved, "rb").read()
    expect(data.startswith(b"\x81\xa1") and b"\x81\x9f" in data, "Shift-JIS squares")
    run = subprocess.run([trazor, "-c", "-a", saved], capture_output=True, text=True, timeout=60)
    expect(run.returncode == 0 and run.stdout == f"{saved} 1\n",
           f"trazor -c -a counts one path: {run.stdout!r} {run.stderr!r}")
    return data


def save_picture_and_svg(studio, pic, puzzle_bytes):
    """The text picture saved makes the same puzzle file as the one saved; the
    SVG saved holds the puzzle's squares and the path shown, and so does the
    print view."""
    studio.click("save-picture")
    picture = os.path.join(studio.downloads, "picture.txt")
    studio.wait(lambda: os.path.exists(picture) and os.path.getsize(picture) > 0,
                "the saved picture")
    made = subprocess.run([pic, "make", picture], capture_output=True, timeout=60)
    expect(made.returncode == 0 and made.stdout == puzzle_bytes,
           f"make of the saved picture gives the saved puzzle: {made.stderr!r}")
    studio.click("save-svg")
    svg = os.path.join(studio.downloads, "puzzle.svg")
    studio.wait(lambda: os.path.exists(svg) and os.path.getsize(svg) > 0, "the saved SVG")
    import xml.etree.ElementTree as tree
    ns = "{http://www.w3.org/2000/svg}"
    root = tree.parse(svg).getroot()
    squares = root.findall(f".//{ns}rect[@class='floor']") + root.findall(
        f".//{ns}rect[@class='start']")
    lines = root.findall(f".//{ns}polyline[@class='path']")
    expect(len(lines) == 1, "the saved SVG draws the path")
    points = lines[0].get("points").split()
    expect(len(points) == len(squares) and len(squares) > 1,
           f"the path enters every floor square: {len(points)} points, {len(squares)} squares")
    studio.wait(lambda: studio.js("return document.querySelectorAll("
                                  "'#print-solution polyline.path').length") == 1,
                "the print view's solution")
    expect(studio.js("return document.querySelectorAll('#print-puzzle polyline').length") == 0
           and studio.js("return document.querySelectorAll('#print-puzzle rect.start').length")
           == 1, "the print view's bare puzzle")


def open_picture(studio):
    picture = os.path.join(studio.downloads, "drawn.txt")
    with open(picture, "w") as out:
        out.write("S....\n.##..\n.....\n")
    studio.browser.find_element("id", "open-file").send_keys(picture)
    studio.wait(lambda: studio.js("return document.querySelectorAll('#cells rect').length") == 15,
                "the opened picture's squares drawn")
    classes = studio.js("return [...document.querySelectorAll('#cells rect')]"
                        ".map((square) => square.getAttribute('class'))")
    kinds = "".join({"cell start": "S", "cell floor": ".", "cell wall": "#"}[c] for c in classes)
    expect(kinds == "S.....##.......", f"the opened picture's squares: {kinds!r}")
    answer, _ = studio.wait_for_verdict()
    # The ring round the walls, entered from a corner of it, has no path
    # (as trazor-pic unique says of it).
    expect(answer == "none", f"the opened picture's verdict: {answer}")


def open_puzzle_file(studio, pic):
    """A Shift-JIS puzzle file opened in the page is read by the server's reader
    (its bytes sent as they are) and drawn as trazor-pic text reads it, inside
    its frame as the page draws every picture."""
    picture = os.path.join(studio.downloads, "room.picture")
    puzzle = os.path.join(studio.downloads, "room.puzzle")
    with open(picture, "w") as out:
        out.write("S....\n.#...\n.....\n")
    subprocess.run([pic, "make", picture, puzzle], check=True)
    text = subprocess.run([pic, "text", puzzle], check=True, capture_output=True,
                          text=True).stdout
    rows = text.split()
    expected = "".join(row[1:-1] for row in rows[1:-1])
    def kinds():
        classes = studio.js("return [...document.querySelectorAll('#cells rect')]"
                            ".map((square) => square.getAttribute('class'))")
        names = {"cell start": "S", "cell floor": ".", "cell wall": "#"}
        return "".join(names.get(c, "?") for c in classes)

    # The picture opened before has as many squares: the wait is for these.
    studio.browser.find_element("id", "open-file").send_keys(puzzle)
    studio.wait(lambda: kinds() == expected,
                f"the opened puzzle file's squares {expected!r} drawn (last {kinds()!r})")
    answer, _ = studio.wait_for_verdict()
    expect(answer == "several", f"the opened puzzle file's verdict: {answer}")


def large_edit_time(studio):
    """Seconds from the press on a square of the largest grid to its verdict
    drawn, as the test sees it through the browser: the slowest of a few
    edits."""
    studio.new_grid(31, 38)
    slowest = 0
    for row, col in [(20, 15), (3, 3), (37, 30), (20, 15)]:
        pressed = time.monotonic()
        studio.click_square(row, col)
        answer, _ = studio.wait_for_verdict()
        slowest = max(slowest, time.monotonic() - pressed)
        expect(answer in ("one", "several", "none", "open"), f"an answer on 31 x 38: {answer}")
        count = studio.wait_for_count()
        expect(count.startswith("Paths in all: ") and (count[14:].isdigit() or "open" in count),
               f"a count or an open one on 31 x 38: {count!r}")
    studio.screenshot("largest")
    # Far above the target of 0.2 s, and above what a sanitized build on two
    # loaded processors takes: this catches a page that hangs; the benchmark
    # reports the figure.
    expect(slowest < 30, f"an edit of the largest grid answered in {slowest:.3f} s")
    return slowest


# ---- Screenshots ---------------------------------------------------------------

def png_pixels(data):
    """The RGB pixels of a PNG (8 bits a channel, not interlaced, as Chromium
    writes its screenshots): (width, height, rows of bytes)."""
    import zlib
    expect(data[:8] == b"\x89PNG\r\n\x1a\n", "a PNG screenshot")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = head
    expect(depth == 8 and colour in (2, 6) and interlace == 0, f"a plain PNG: {head}")
    size = 4 if colour == 6 else 3
    raw, stride, rows, prior = zlib.decompress(idat), width * size, [], bytearray(width * size)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - size] if i >= size else 0
            up, corner = prior[i], prior[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                best = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))
                line[i] = (line[i] + best[2]) & 255
        rows.append(bytes(b for i in range(0, stride, size) for b in line[i:i + 3]))
        prior = line
    return width, height, rows


def colour_pixels(studio, css_colour, opacity, distance=40):
    """Pixels of the grid's screenshot in a colour drawn at an opacity over
    the floor: the path's blue, say, wherever a path is drawn."""
    def rgb(text):
        return [int(text[i:i + 2], 16) for i in (1, 3, 5)]
    floor = rgb("#fbfaf6")
    target = [opacity * c + (1 - opacity) * f for c, f in zip(rgb(css_colour), floor)]
    width, height, rows = png_pixels(studio.browser.find_element("id", "grid").screenshot_as_png)
    count = 0
    for row in rows:
        for i in range(0, len(row), 3):
            if sum(abs(row[i + k] - target[k]) for k in range(3)) < distance:
                count += 1
    return count


PATH_BLUE = ("#2563c9", 0.85)


def grid_box(studio):
    return studio.js("const r = document.getElementById('grid').getBoundingClientRect();"
                     " return [r.x, r.y, r.width, r.height];")


def drag(studio, squares):
    """Presses on the first square, moves over the others one by one and
    lets go, as a player walks."""
    from selenium.webdriver.common.action_chains import ActionChains
    actions = ActionChains(studio.browser, duration=20)
    actions.move_to_element(studio.browser.find_element("id", f"c-{squares[0][0]}-{squares[0][1]}"))
    actions.click_and_hold()
    for row, col in squares[1:]:
        actions.move_to_element(studio.browser.find_element("id", f"c-{row}-{col}"))
    actions.release().perform()


def walk_length(studio):
    return studio.model("model.walk.length")


def path_squares_of(start, letters):
    moves = {"d": (0, 1), "e": (-1, 0), "s": (0, -1), "x": (1, 0)}
    squares = [tuple(start)]
    for letter in letters:
        row, col = squares[-1]
        squares.append((row + moves[letter][0], col + moves[letter][1]))
    return squares


def a_wrong_turn(cells, squares):
    """The first place on the only path where a neighbour of floor not yet
    walked is not the path's next square: (steps walked, that square)."""
    for k in range(len(squares) - 1):
        row, col = squares[k]
        for dr, dc in [(0, 1), (-1, 0), (0, -1), (1, 0)]:
            square = (row + dr, col + dc)
            if (0 <= square[0] < len(cells) and 0 <= square[1] < len(cells[0])
                    and cells[square[0]][square[1]] == "." and square not in squares[:k + 2]):
                return k, square
    return None


def play_blind(studio):
    """The generated puzzle, played: no path drawn until revealed, a wrong
    step marked and taken back, a deduction explained, the path walked to
    its end."""
    expect(studio.model("model.verdict.answer.answer") == "one", "a puzzle with one path to play")
    shown = colour_pixels(studio, *PATH_BLUE)
    expect(shown > 200, f"in edit mode the path is drawn: {shown} blue pixels")
    box = grid_box(studio)
    studio.click("mode")
    hidden = colour_pixels(studio, *PATH_BLUE)
    expect(hidden == 0, f"play mode hides the path: {hidden} blue pixels on the grid")
    expect(studio.js("return document.querySelectorAll('#grid .start-mark').length") == 1,
           "the start is marked on the grid")
    studio.screenshot("play-hidden")
    letters = studio.model("model.verdict.answer.paths[0]")
    start = studio.model("model.picture.start")
    cells = studio.model("model.picture.cells")
    squares = path_squares_of(start, letters)
    walked, wrong = a_wrong_turn(cells, squares)
    drag(studio, squares[:walked + 1] + [wrong])
    studio.wait(lambda: studio.js("return !!document.getElementById('wrong-step')"),
                "the wrong step marked")
    expect(walk_length(studio) == walked + 2, "the wrong step walked")
    summary = studio.browser.find_element("id", "walk-summary").text
    expect(f"Step {walked + 1} (red) is taken by no path" in summary, f"the walk: {summary!r}")
    # A step onto a wall or two squares away is refused; back over the last
    # square takes the wrong step back.
    drag(studio, [wrong, squares[walked]])
    studio.wait(lambda: walk_length(studio) == walked + 1, "the wrong step taken back")
    expect(not studio.js("return document.getElementById('wrong-step')"), "no wrong step left")
    for _ in range(3):
        studio.click("explain")
        studio.wait(lambda: studio.browser.find_element("id", "explain-text").text, "a deduction")
        if studio.js("return document.querySelectorAll('#walk .explain-mark').length"):
            break
    text = studio.browser.find_element("id", "explain-text").text
    expect(studio.js("return document.querySelectorAll('#walk .explain-mark').length") > 0,
           f"the deduction's squares marked: {text!r}")
    studio.screenshot("play-explained")
    studio.click("reveal")
    revealed = colour_pixels(studio, *PATH_BLUE)
    expect(revealed > 200, f"reveal draws the path: {revealed} blue pixels")
    studio.screenshot("play-revealed")
    studio.click("reveal")
    drag(studio, squares[walked:])
    studio.wait(lambda: studio.browser.find_element("id", "walk-summary").text.startswith("Solved"),
                "the walk to the end solved")
    expect(grid_box(studio) == box, "the grid stays where it was while the panel changes")
    studio.click("mode")
    expect(grid_box(studio) == box, "the grid stays where it was back in edit mode")


def panel_width_and_pending(studio):
    """The panel keeps its width whatever its text; after Clear on the largest
    grid the verdict of the picture before is shown as pending, never beside
    the new count."""
    studio.new_grid(31, 38)
    studio.click_square(20, 15)
    studio.wait_for_verdict()
    studio.wait_for_count()
    box = grid_box(studio)
    studio.key("h")
    studio.wait(lambda: studio.model("isCurrent(model.hints)"), "the hints")
    expect(grid_box(studio) == box, "the grid stays put as the hints' text comes")
    studio.key("h")
    studio.js("""
      window.panelSeen = [];
      const verdict = document.getElementById('verdict');
      import('/model.js').then(({ model, isCurrent }) => {
        const note = () => window.panelSeen.push({
          word: document.getElementById('verdict-word').textContent,
          answer: verdict.dataset.answer,
          count: document.getElementById('count-summary').textContent,
          current: isCurrent(model.verdict)});
        window.panelWatch = new MutationObserver(note);
        window.panelWatch.observe(document.getElementById('panel'),
                                  { subtree: true, childList: true, characterData: true,
                                    attributes: true });
      });""")
    studio.wait(lambda: studio.js("return !!window.panelWatch"), "the panel watched")
    studio.click("clear")
    studio.wait_for_verdict()
    studio.wait_for_count()
    seen = studio.js("window.panelWatch.disconnect(); return window.panelSeen")
    stale = [s for s in seen if not s["current"]]
    expect(stale, "the panel was drawn while the verdict was pending")
    for state in stale:
        expect(state["word"] == "…" and state["answer"] == "pending",
               f"a verdict of the picture before shown as pending: {state}")
    expect(seen[-1]["current"] and seen[-1]["word"] != "…", f"the new verdict: {seen[-1]}")
    expect(grid_box(studio) == box, "the grid stays put through Clear")


def new_moves_the_seed(studio):
    """New generates from the seed after the one used; with a grade the seed
    used is the one the server moved to, and the status says it."""
    studio.set_number("width", 6)
    studio.set_number("height", 5)
    studio.set_number("seed", 5)
    from selenium.webdriver.support.ui import Select
    Select(studio.browser.find_element("id", "grade")).select_by_visible_text("easy")
    studio.click("generate")
    status = studio.wait(lambda: "Generated" in studio.browser.find_element("id", "status").text
                         and studio.browser.find_element("id", "status").text, "the graded puzzle")
    used = studio.model("model.seedUsed")
    expect(f"seed {used}, easy" in status and int(used) >= 5, f"the seed used: {status!r}")
    first = studio.model("JSON.stringify(model.picture.cells)")
    studio.click("new")
    studio.wait(lambda: studio.model("model.seedUsed") != used, "the next seed's puzzle")
    moved = studio.model("model.seedUsed")
    status = studio.browser.find_element("id", "status").text
    expect(int(moved) > int(used) and f"seed {moved}" in status, f"New moved the seed: {status!r}")
    expect(studio.model("JSON.stringify(model.picture.cells)") != first, "another puzzle")
    Select(studio.browser.find_element("id", "grade")).select_by_visible_text("any")
    grade = studio.wait(lambda: studio.browser.find_element("id", "verdict-grade").text,
                        "the grade beside the verdict")
    expect(grade.startswith("Grade: easy"), f"the grade beside the verdict: {grade!r}")


def side_click(studio, a, b):
    """A click on the side between two side-by-side squares: the middle of
    the first square's side toward the second."""
    from selenium.webdriver.common.action_chains import ActionChains
    square = studio.browser.find_element("id", f"c-{a[0]}-{a[1]}")
    width, height = studio.js("const r = arguments[0].getBoundingClientRect();"
                              " return [r.width, r.height];", square)
    dx, dy = (b[1] - a[1]) * width / 2, (b[0] - a[0]) * height / 2
    ActionChains(studio.browser).move_to_element_with_offset(square, round(dx), round(dy)) \
        .click().perform()


def numbers_drawn(studio):
    return studio.js("return Object.fromEntries([...document.querySelectorAll('#rules text')]"
                     ".map((t) => [t.id, t.textContent]))")


def verdict_and_count(studio):
    answer, _ = studio.wait_for_verdict()
    return answer, studio.wait_for_count()


def numbered_puzzle(studio, pic):
    """A numbered puzzle drawn with the tools: numbers placed, one taken off
    and the rest renumbered, a wall between squares that leaves exactly one
    path; played, where a step against the numbers' order is marked and a step
    across the wall refused; saved as a text picture with its rules (which
    trazor-pic solve finds one path in), refused as a puzzle file, and opened
    again with its rules."""
    # The 3 x 2 room from its corner has three paths: ddxss, xdedx, xddes.
    studio.new_grid(3, 2)
    expect(verdict_and_count(studio) == ("several", "Paths in all: 3"), "the plain room")
    studio.click("tool-number")
    studio.click_square(1, 1)
    studio.click_square(0, 1)
    expect(numbers_drawn(studio) == {"n-0-0": "1", "n-1-1": "2", "n-0-1": "3"},
           f"the numbers drawn: {numbers_drawn(studio)}")
    # 2 below 3: xdedx and xddes keep them.
    expect(verdict_and_count(studio) == ("several", "Paths in all: 2"), "two paths keep the numbers")
    studio.click_square(1, 1)
    expect(numbers_drawn(studio) == {"n-0-0": "1", "n-0-1": "2"},
           f"number 2 taken off, 3 renumbered: {numbers_drawn(studio)}")
    expect(verdict_and_count(studio) == ("several", "Paths in all: 3"), "number 2 alone")
    studio.key("z", control=True)
    expect(numbers_drawn(studio) == {"n-0-0": "1", "n-1-1": "2", "n-0-1": "3"},
           "undo puts the number back")
    expect(verdict_and_count(studio) == ("several", "Paths in all: 2"), "undo's verdict")
    # A wall between 1:1 and 1:2 leaves xdedx alone.
    studio.click("tool-between")
    side_click(studio, (1, 1), (1, 2))
    expect(studio.js("return !!document.getElementById('w-1-1-1-2')"), "the wall drawn")
    answer, words = studio.wait_for_verdict()
    expect(answer == "one" and words.startswith("Exactly one path"), f"the wall's verdict: {words}")
    expect(studio.wait_for_count() == "Paths in all: 1", "one path counted")
    expect(studio.model("model.verdict.answer.paths[0]") == "xdedx", "the one path")
    # The end on 1:3, where xdedx does not end: no path; on it again, the
    # end is taken off and the one path is back.
    studio.click("tool-end")
    studio.click_square(0, 2)
    expect(studio.js("return !!document.getElementById('end-mark')"), "the end drawn")
    answer, _ = studio.wait_for_verdict()
    expect(answer == "none", f"an end no path reaches: {answer}")
    studio.click_square(0, 2)
    expect(not studio.js("return !!document.getElementById('end-mark')"), "the end taken off")
    answer, _ = studio.wait_for_verdict()
    expect(answer == "one", f"the end taken off: {answer}")
    studio.screenshot("numbered")

    studio.click("mode")
    # Onto number 3 first: no path keeps the numbers so; the server says it.
    drag(studio, [(0, 0), (0, 1)])
    studio.wait(lambda: studio.js("return !!document.getElementById('wrong-step')"),
                "the step to 3 before 2 marked")
    drag(studio, [(0, 1), (0, 0)])
    studio.wait(lambda: walk_length(studio) == 1, "the step taken back")
    # Across the wall from 1:1 to 1:2 is refused; the step after it, to
    # 0:1, is taken.
    drag(studio, [(0, 0), (1, 0), (1, 1), (1, 2), (0, 1)])
    walk = studio.model("model.walk")
    expect(walk == [[0, 0], [1, 0], [1, 1], [0, 1]], f"the step across the wall refused: {walk}")
    studio.wait(lambda: studio.model("model.stepCheck && model.stepCheck.letters === 'xde'"
                                     " && model.stepCheck.answer.answer"), "the walk checked")
    expect(studio.model("model.stepCheck.answer.answer") == "followed", "the walk keeps the rules")
    drag(studio, [(0, 1), (0, 2), (1, 2)])
    studio.wait(lambda: studio.browser.find_element("id", "walk-summary").text.startswith("Solved"),
                "the numbered puzzle solved")
    studio.click("mode")

    picture = os.path.join(studio.downloads, "picture.txt")
    if os.path.exists(picture):
        os.remove(picture)
    studio.click("save-picture")
    studio.wait(lambda: os.path.exists(picture) and os.path.getsize(picture) > 0,
                "the saved numbered picture")
    text = open(picture).read()
    expect(text == "#####\n#S..#\n#...#\n#####\n2 at 3:3\n3 at 2:3\nend free\nwall 3:3 3:4\n",
           f"the saved numbered picture: {text!r}")
    run = subprocess.run([pic, "solve", "--unique", picture], capture_output=True, text=True,
                         timeout=60)
    expect(run.returncode == 0 and "exactly one path" in run.stdout and "xdedx" in run.stdout,
           f"trazor-pic solve of the saved picture: {run.stdout!r} {run.stderr!r}")
    studio.click("save-puzzle")
    studio.wait(lambda: "Not saved" in studio.browser.find_element("id", "status").text,
                "the puzzle file refused")
    status = studio.browser.find_element("id", "status").text
    expect("save the picture in text" in status, f"why no puzzle file: {status!r}")

    studio.click("clear")
    studio.wait(lambda: not numbers_drawn(studio), "Clear takes the rules off")
    studio.browser.find_element("id", "open-file").send_keys(picture)
    studio.wait(lambda: numbers_drawn(studio) == {"n-0-0": "1", "n-1-1": "2", "n-0-1": "3"},
                "the opened picture's numbers")
    expect(studio.js("return !!document.getElementById('w-1-1-1-2')"), "the opened picture's wall")
    answer, _ = studio.wait_for_verdict()
    expect(answer == "one", f"the opened numbered picture's verdict: {answer}")
    studio.click("tool-floor")


def generate_numbered(studio):
    """Generate with numbers: a numbered 6 x 6 drawn with its numbers 1 to 5
    and its walls between squares, which keep exactly one path; New makes the
    next seed's; numbers 0 with a bound on walls between squares makes a
    puzzle of them alone, within it; without the bound a plain puzzle again."""
    studio.set_number("width", 6)
    studio.set_number("height", 6)
    studio.set_number("seed", 3)
    studio.set_number("gen-numbers", 5)
    studio.click("generate")
    status = studio.wait(lambda: "Generated" in studio.browser.find_element("id", "status").text
                         and studio.browser.find_element("id", "status").text,
                         "the numbered puzzle")
    expect("seed 3, 5 numbers and" in status, f"the numbered puzzle's status: {status!r}")
    answer, words = studio.wait_for_verdict()
    expect(answer == "one" and words.startswith("Exactly one path"),
           f"the numbered puzzle's verdict: {answer} {words!r}")
    drawn = numbers_drawn(studio)
    expect(sorted(drawn.values()) == ["1", "2", "3", "4", "5"], f"the numbers drawn: {drawn}")
    start = studio.model("model.picture.start")
    expect(drawn.get(f"n-{start[0]}-{start[1]}") == "1", f"1 on the start {start}: {drawn}")
    walls = studio.model("model.picture.walls.length")
    expect(walls > 0 and studio.js("return document.querySelectorAll('#rules .side-wall').length")
           == walls, f"the walls between squares drawn: {walls}")
    # Without the rules the room has many paths: the verdict is the rules'.
    expect(studio.wait_for_count() == "Paths in all: 1", "one path keeps the rules")
    studio.screenshot("generated-numbered")
    first = studio.model("JSON.stringify(model.picture)")
    studio.click("new")
    studio.wait(lambda: studio.model("model.seedUsed") == "4", "the next seed's numbered puzzle")
    answer, _ = studio.wait_for_verdict()
    expect(answer == "one", f"the next seed's verdict: {answer}")
    expect(len(numbers_drawn(studio)) == 5, f"its numbers: {numbers_drawn(studio)}")
    expect(studio.model("JSON.stringify(model.picture)") != first, "another numbered puzzle")
    # At most 6 walls between squares asked of a plain room (seed 4 needs
    # 6): a puzzle of walls between squares alone, within them.
    studio.set_number("gen-numbers", 0)
    studio.set_number("gen-between", 6)
    studio.click("generate")
    studio.wait(lambda: "Generated" in studio.browser.find_element("id", "status").text
                and studio.model("model.seedUsed") == "4" and not numbers_drawn(studio),
                "a puzzle of walls between squares")
    answer, _ = studio.wait_for_verdict()
    walls = studio.model("model.picture.walls.length")
    expect(answer == "one" and 0 < walls <= 6, f"walls between squares alone: {answer}, {walls}")
    studio.browser.find_element("id", "gen-between").clear()
    studio.click("generate")
    studio.wait(lambda: studio.model("model.seedUsed") == "4" and not numbers_drawn(studio)
                and "numbers" not in studio.browser.find_element("id", "status").text,
                "a plain puzzle with numbers 0")
    answer, _ = studio.wait_for_verdict()
    expect(answer == "one", f"the plain puzzle's verdict: {answer}")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    pic, trazor = sys.argv[1:]
    chromium, driver, missing = find_browser()
    if missing:
        print(f"skipped: {missing}")
        return SKIP
    studio = Studio(pic, chromium, driver)
    try:
        studio.screenshot("first")
        for check in [draw_two_then_one, undo_and_redo, hints_and_play, no_path_marked,
                      open_picture]:
            check(studio)
            print(f"ok: {check.__name__}")
        open_puzzle_file(studio, pic)
        print("ok: open_puzzle_file")
        puzzle_bytes = generate_and_save(studio, trazor)
        print("ok: generate_and_save")
        save_picture_and_svg(studio, pic, puzzle_bytes)
        print("ok: save_picture_and_svg")
        for check in [play_blind, new_moves_the_seed, panel_width_and_pending]:
            check(studio)
            print(f"ok: {check.__name__}")
        numbered_puzzle(studio, pic)
        print("ok: numbered_puzzle")
        generate_numbered(studio)
        print("ok: generate_numbered")
        print(f"ok: the 31 x 38 grid answered an edit in {large_edit_time(studio):.3f} s")
    finally:
        studio.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
