// The studio's page: a grid of floor, walls and one start square that the
// puzzle maker paints with the mouse or the keys, and after every edit the
// questions to the server (/api/unique, /api/solve for the number of paths,
// and /api/hints when hints are shown) about the picture as the solver reads
// it. A new edit aborts the questions
// under way, and an answer to an older edit is dropped. Everything is drawn
// in one SVG: the squares, the marks of the verdict, the forced steps and the
// path, which can be played square by square.
"use strict";

const MAX_W = 31, MAX_H = 38; // the largest picture's floor squares
const Z = 24, M = 10;         // a square's side and the frame's, in SVG units
const SVG_NS = "http://www.w3.org/2000/svg";
const STEP = { d: [0, 1], e: [-1, 0], s: [0, -1], x: [1, 0] };

const S = {
  w: 6, h: 5,
  cells: [],         // rows of '.' floor and '#' wall
  start: [0, 0],
  tool: "floor",
  undo: [], redo: [],
  stroke: null,      // the drag under way: {paint, before, changed}
  edit: 0,           // bumped by every edit; answers carry the edit they answer
  session: Math.random().toString(36).slice(2, 12),
  asking: {},        // question -> AbortController of the one under way
  unique: null,      // the last answer of /api/unique
  solve: null,       // the last answer of /api/solve
  hints: null,
  path: null,        // the path shown: {letters, points}
  play: { timer: null, shown: 0 },
  askTimer: null,
};

const $ = (id) => document.getElementById(id);

// ---- The picture ------------------------------------------------------------

function blankCells(w, h) {
  return Array.from({ length: h }, () => Array(w).fill("."));
}

function charAt(r, c) {
  return r === S.start[0] && c === S.start[1] ? "S" : S.cells[r][c];
}

// The text picture the server reads: the squares inside a frame of walls. At
// the largest width or height there is no room for the right or bottom side
// of the frame, and the solver needs none there.
function framedText() {
  const right = S.w < MAX_W ? "#" : "";
  const full = "#".repeat(S.w + 1) + right;
  const lines = [full];
  for (let r = 0; r < S.h; r++) {
    let line = "#";
    for (let c = 0; c < S.w; c++) line += charAt(r, c);
    lines.push(line + right);
  }
  if (S.h < MAX_H) lines.push(full);
  return lines.join("\n") + "\n";
}

function snapshot() {
  return { w: S.w, h: S.h, cells: S.cells.map((row) => row.slice()), start: S.start.slice() };
}

function restore(shot) {
  const resized = shot.w !== S.w || shot.h !== S.h;
  S.w = shot.w; S.h = shot.h;
  S.cells = shot.cells.map((row) => row.slice());
  S.start = shot.start.slice();
  if (resized) buildGrid(); else paintAll();
}

// Records the picture before an edit for undo; the redo list goes.
function remember(before) {
  S.undo.push(before);
  if (S.undo.length > 500) S.undo.shift();
  S.redo = [];
}

function undo() {
  if (!S.undo.length) return;
  S.redo.push(snapshot());
  restore(S.undo.pop());
  edited();
}

function redo() {
  if (!S.redo.length) return;
  S.undo.push(snapshot());
  restore(S.redo.pop());
  edited();
}

// A picture from the server's framed text (every square read as the solver
// reads it): the frame's first line and column dropped, and the walls after
// the last floor square, unless the size is given.
function loadFramed(text, w, h) {
  let lines = text.split("\n").filter((line) => line.length).slice(1).map((line) => line.slice(1));
  const wide = Math.max(...lines.map((line) => line.length));
  lines = lines.map((line) => line.padEnd(wide, "#"));
  if (w === undefined) {
    const used = (ch) => ch === "." || ch === "S";
    h = lines.reduce((last, line, r) => ([...line].some(used) ? r + 1 : last), 0);
    w = lines.reduce((last, line) => Math.max(last, [...line].findLastIndex(used) + 1), 0);
  }
  w = Math.min(Math.max(w, 2), MAX_W); h = Math.min(Math.max(h, 2), MAX_H);
  const before = snapshot();
  S.w = w; S.h = h; S.cells = blankCells(w, h).map((row) => row.fill("#"));
  S.start = null;
  for (let r = 0; r < h; r++)
    for (let c = 0; c < w; c++) {
      const ch = (lines[r] || "")[c] || "#";
      if (ch === "S") S.start = [r, c];
      S.cells[r][c] = ch === "." ? "." : "#";
    }
  if (!S.start) S.start = [0, 0];
  S.cells[S.start[0]][S.start[1]] = ".";
  $("width").value = w; $("height").value = h;
  remember(before);
  buildGrid();
  edited();
}

// ---- Drawing the grid -------------------------------------------------------

function el(name, attrs, parent) {
  const node = document.createElementNS(SVG_NS, name);
  for (const key in attrs) node.setAttribute(key, attrs[key]);
  if (parent) parent.appendChild(node);
  return node;
}

const centre = (r, c) => [M + c * Z + Z / 2, M + r * Z + Z / 2];

// The squares once per size; edits then change only their classes.
function buildGrid() {
  const svg = $("grid");
  svg.textContent = "";
  const width = 2 * M + S.w * Z, height = 2 * M + S.h * Z;
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  // Small pictures drawn larger; CSS shrinks large ones to the window.
  const scale = Math.max(1.4, Math.min(2.6, 420 / Math.max(width, height)));
  svg.setAttribute("width", width * scale);
  svg.setAttribute("height", height * scale);
  el("rect", { x: 0, y: 0, width, height, class: "cell frame" }, svg);
  const cells = el("g", { id: "cells" }, svg);
  for (let r = 0; r < S.h; r++)
    for (let c = 0; c < S.w; c++)
      el("rect", { id: `c-${r}-${c}`, x: M + c * Z, y: M + r * Z, width: Z, height: Z,
                   "data-r": r, "data-c": c, class: "cell" }, cells);
  for (const id of ["marks", "paths", "hint-steps", "start"]) el("g", { id }, svg);
  paintAll();
}

function paintCell(r, c) {
  const kind = charAt(r, c) === "S" ? "start" : S.cells[r][c] === "." ? "floor" : "wall";
  $(`c-${r}-${c}`).setAttribute("class", "cell " + kind);
}

function paintAll() {
  for (let r = 0; r < S.h; r++) for (let c = 0; c < S.w; c++) paintCell(r, c);
  drawStart();
}

function drawStart() {
  const g = $("start");
  g.textContent = "";
  const [x, y] = centre(S.start[0], S.start[1]);
  const d = Z * 0.36;
  el("path", { d: `M${x} ${y - d}L${x + d} ${y}L${x} ${y + d}L${x - d} ${y}Z`, class: "start-mark" }, g);
}

// The squares of a path of letters from the start, as SVG points.
function pathPoints(letters) {
  let [r, c] = S.start;
  const points = [centre(r, c)];
  for (const letter of letters) {
    const [dr, dc] = STEP[letter] || [0, 0];
    r += dr; c += dc;
    points.push(centre(r, c));
  }
  return points;
}

function polyline(points, cls, parent) {
  return el("polyline", { points: points.map((p) => p.join(",")).join(" "), class: cls }, parent);
}

// The server names squares by row and column of the framed picture.
const inside = ([r, c]) => [r - 1, c - 1];

function drawVerdictMarks() {
  const g = $("marks"), paths = $("paths");
  g.textContent = ""; paths.textContent = "";
  const u = S.unique;
  if (!u) return;
  for (const reason of u.reasons || [])
    for (const sq of reason.squares) {
      const [r, c] = inside(sq);
      el("rect", { x: M + c * Z + 2, y: M + r * Z + 2, width: Z - 4, height: Z - 4, class: "reason-mark" }, g);
    }
  if (u.answer === "several") {
    for (const sq of u.apart) {
      const [x, y] = centre(...inside(sq));
      el("circle", { cx: x, cy: y, r: Z * 0.42, class: "apart" }, g);
    }
  }
  if (S.path) polyline(S.path.points, "path", paths).id = "path-1";
  if (u.answer === "several") polyline(pathPoints(u.paths[1]), "path second", paths).id = "path-2";
}

function drawHints() {
  const g = $("hint-steps");
  g.textContent = "";
  if (!$("hints").checked || !S.hints) return;
  for (const [a, b] of S.hints.forced || []) {
    const [x1, y1] = centre(...inside(a)), [x2, y2] = centre(...inside(b));
    el("line", { x1, y1, x2, y2, class: "hint" }, g);
  }
}

// ---- Painting with the mouse ------------------------------------------------

function cellAt(event) {
  const svg = $("grid");
  const point = svg.createSVGPoint();
  point.x = event.clientX; point.y = event.clientY;
  const p = point.matrixTransform(svg.getScreenCTM().inverse());
  const c = Math.floor((p.x - M) / Z), r = Math.floor((p.y - M) / Z);
  return r >= 0 && c >= 0 && r < S.h && c < S.w ? [r, c] : null;
}

// Paints one square; false when nothing changed. The start square stays
// floor: walls and floor paint around it.
function paint(r, c, kind) {
  if (kind === "start") {
    if (r === S.start[0] && c === S.start[1]) return false;
    const old = S.start;
    S.start = [r, c];
    S.cells[r][c] = ".";
    paintCell(old[0], old[1]); paintCell(r, c); drawStart();
    return true;
  }
  const ch = kind === "floor" ? "." : "#";
  if (charAt(r, c) === "S" || S.cells[r][c] === ch) return false;
  S.cells[r][c] = ch;
  paintCell(r, c);
  return true;
}

function strokeStart(event) {
  const at = cellAt(event);
  if (!at) return;
  event.preventDefault();
  $("grid").setPointerCapture(event.pointerId);
  const [r, c] = at;
  let kind = event.button === 2 ? "wall" : S.tool;
  // A stroke that starts on a square of the tool's kind undoes it: walls.
  if (kind === "floor" && S.cells[r][c] === "." && charAt(r, c) !== "S") kind = "wall";
  else if (kind === "wall" && S.cells[r][c] === "#") kind = "floor";
  S.stroke = { kind, before: snapshot(), changed: false };
  S.editedAt = performance.now();
  S.stroke.changed = paint(r, c, kind);
  if (S.stroke.changed) editedSoon();
}

function strokeMove(event) {
  if (!S.stroke) return;
  const at = cellAt(event);
  if (at && paint(at[0], at[1], S.stroke.kind)) {
    S.stroke.changed = true;
    editedSoon();
  }
}

function strokeEnd() {
  if (!S.stroke) return;
  if (S.stroke.changed) {
    remember(S.stroke.before);
    edited();
  }
  S.stroke = null;
}

function setTool(tool) {
  S.tool = tool;
  for (const button of document.querySelectorAll(".tool"))
    button.classList.toggle("active", button.dataset.tool === tool);
}

// ---- Questions --------------------------------------------------------------

// Asks the server; null when a newer question or edit has made the answer
// stale. Every question goes with the page's session word, so that the
// server stops the one it replaces.
async function ask(question, body) {
  if (S.asking[question]) S.asking[question].abort();
  const control = new AbortController();
  S.asking[question] = control;
  const edit = S.edit;
  try {
    const reply = await fetch("/api/" + question, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ ...body, session: S.session + ":" + question }),
      signal: control.signal,
    });
    const json = await reply.json();
    if (edit !== S.edit || control.signal.aborted) return null;
    return { status: reply.status, json };
  } catch (error) {
    if (error.name === "AbortError") return null;
    status("The server does not answer: " + error.message, true);
    return null;
  } finally {
    if (S.asking[question] === control) delete S.asking[question];
  }
}

function edited() {
  S.edit++;
  stopPlay();
  clearTimeout(S.askTimer);
  S.askTimer = setTimeout(askAll, 10);
  $("undo").disabled = !S.undo.length;
  $("redo").disabled = !S.redo.length;
}

// During a drag: the questions wait until the stroke pauses.
function editedSoon() {
  S.edit++;
  clearTimeout(S.askTimer);
  S.askTimer = setTimeout(askAll, 150);
}

function askAll() {
  askUnique();
  askSolve();
  if ($("hints").checked) askHints();
}

const VERDICT = {
  one: ["Exactly one path", "The path is drawn; play it below."],
  several: ["At least two paths", "Two of them drawn (blue, and orange dashed); circles mark where they part."],
  none: ["No path", ""],
  open: ["Still open", "The question ran past its bound; draw on, or make the picture simpler."],
};

function showVerdict(answer, word, detail) {
  const box = $("verdict");
  box.dataset.answer = answer;
  box.classList.remove("busy");
  $("verdict-word").textContent = word;
  $("verdict-detail").textContent = detail;
}

async function askUnique() {
  $("verdict").classList.add("busy");
  const started = performance.now();
  const got = await ask("unique", { picture: framedText() });
  if (!got) return;
  const j = got.json;
  S.unique = got.status === 200 ? j : null;
  const list = $("reasons");
  list.textContent = "";
  if (got.status !== 200) {
    S.path = null;
    showVerdict("fault", "Not a puzzle yet", j.error || "");
  } else if (j.answer === "stopped") {
    return;
  } else {
    const [word, detail] = VERDICT[j.answer] || [j.answer, ""];
    let more = detail;
    if (j.answer === "none")
      more = j.shown_by_engine ? "Shown by the SAT engine: no quick reason names squares." : "Marked squares: see the reasons.";
    showVerdict(j.answer, word, more);
    for (const reason of j.reasons || []) {
      const item = document.createElement("li");
      item.textContent = reason.text;
      list.appendChild(item);
    }
    S.path = j.paths && j.paths.length ? { letters: j.paths[0], points: pathPoints(j.paths[0]) } : null;
  }
  drawVerdictMarks();
  showPathSummary();
  // From the press of the button to the verdict drawn, for the tests.
  if (S.editedAt) S.answeredInMs = performance.now() - S.editedAt;
  S.questionMs = performance.now() - started;
  $("verdict").dataset.edit = S.edit;
}

async function askHints() {
  const got = await ask("hints", { picture: framedText() });
  if (!got) return;
  const j = got.json;
  if (j.answer === "stopped") return;
  S.hints = got.status === 200 ? j : null;
  let text = "";
  if (got.status !== 200) text = "No hints: " + (j.error || "not a puzzle");
  else if (j.answer === "none") text = "No hints: the puzzle has no path.";
  else if (j.answer === "open") text = "Hints still open: the question ran past its bound.";
  else text = `${j.forced.length} of ${j.steps} steps are forced (green).`;
  $("hints-summary").textContent = text;
  $("hints-summary").dataset.edit = S.edit;
  drawHints();
}

// The number of paths, from the solver's count; open when it ran past its
// bound, as on a large open room.
async function askSolve() {
  const got = await ask("solve", { picture: framedText() });
  if (!got) return;
  const j = got.json;
  if (j.answer === "stopped") return;
  S.solve = got.status === 200 ? j : null;
  let text = "";
  if (got.status === 200)
    text = j.count !== null ? "Paths in all: " + j.count : "Paths in all: still open (the count ran past its bound).";
  $("count-summary").textContent = text;
  $("count-summary").dataset.edit = S.edit;
}

// ---- Playing the path ---------------------------------------------------------

function showPathSummary() {
  const p = S.path;
  $("play").disabled = !p;
  $("path-summary").textContent = p
    ? `A path of ${p.letters.length + 1} squares: ${p.letters.slice(0, 60)}${p.letters.length > 60 ? "…" : ""}`
    : "No path to play.";
}

function stopPlay() {
  clearInterval(S.play.timer);
  S.play.timer = null;
  $("play").textContent = "▶ Play";
}

function drawPlayed() {
  const g = $("paths");
  g.textContent = "";
  const points = S.path.points.slice(0, S.play.shown + 1);
  polyline(points, "path", g).id = "path-1";
  const [x, y] = points[points.length - 1];
  el("circle", { cx: x, cy: y, r: Z * 0.28, class: "walker", id: "walker" }, g);
}

function togglePlay() {
  if (!S.path) return;
  if (S.play.timer) return stopPlay();
  if (S.play.shown >= S.path.points.length - 1 || !$("walker")) S.play.shown = 0;
  $("play").textContent = "❚❚ Pause";
  const tick = () => {
    drawPlayed();
    if (S.play.shown >= S.path.points.length - 1) return stopPlay();
    S.play.shown++;
  };
  tick();
  S.play.timer = setInterval(tick, 1000 / Number($("speed").value));
}

function changeSpeed(delta) {
  const speed = $("speed");
  speed.value = Math.min(60, Math.max(1, Number(speed.value) + delta));
  if (S.play.timer) { stopPlay(); togglePlay(); }
}

// ---- Size, generating, files ----------------------------------------------------

function readSize() {
  const w = Math.min(MAX_W, Math.max(2, Math.round(Number($("width").value) || 2)));
  const h = Math.min(MAX_H, Math.max(2, Math.round(Number($("height").value) || 2)));
  $("width").value = w; $("height").value = h;
  return [w, h];
}

function resize(clear) {
  status("");
  const [w, h] = readSize();
  const before = snapshot();
  const cells = blankCells(w, h);
  if (!clear)
    for (let r = 0; r < Math.min(h, S.h); r++)
      for (let c = 0; c < Math.min(w, S.w); c++) cells[r][c] = S.cells[r][c];
  S.w = w; S.h = h; S.cells = cells;
  if (clear || S.start[0] >= h || S.start[1] >= w) S.start = [0, 0];
  S.cells[S.start[0]][S.start[1]] = ".";
  remember(before);
  buildGrid();
  edited();
}

async function generate() {
  const [w, h] = readSize();
  const seed = Math.max(0, Math.round(Number($("seed").value) || 0));
  status(`Generating ${w} × ${h} with seed ${seed}…`);
  $("generate").disabled = true;
  const got = await ask("generate", { width: w, height: h, seed });
  $("generate").disabled = false;
  if (!got) return;
  if (got.status !== 200 || got.json.answer !== "done")
    return status("No puzzle: " + (got.json.error || got.json.answer), true);
  loadFramed(got.json.picture, w, h);
  status(`Generated ${w} × ${h}, seed ${seed}.`);
}

// A puzzle file (Shift-JIS: every square two bytes, 0x81 and its own) as a
// text picture; any other file is taken as a text picture already.
function fileAsPicture(bytes) {
  if (!bytes.includes(0x81)) return new TextDecoder().decode(bytes);
  const names = { 0x40: ".", 0x9f: "S" };
  let text = "";
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] === 0x81 && i + 1 < bytes.length) text += names[bytes[++i]] || "#";
    else if (bytes[i] === 0x0a) text += "\n";
  }
  return text;
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const got = await ask("check", { picture: fileAsPicture(bytes) });
  if (!got) return;
  if (got.status !== 200) return status(`${file.name}: ${got.json.error}`, true);
  loadFramed(got.json.picture);
  status(`Opened ${file.name}.`);
}

function download(name, type, data) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([data], { type }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The puzzle file the solver reads: each square as 0x81 and its byte.
function puzzleBytes() {
  const codes = { "#": 0xa1, ".": 0x40, S: 0x9f };
  const bytes = [];
  for (const ch of framedText()) {
    if (ch === "\n") bytes.push(0x0a);
    else bytes.push(0x81, codes[ch]);
  }
  return new Uint8Array(bytes);
}

// The puzzle alone, or with a path, as a picture of its own.
function standaloneSvg(letters, title) {
  const width = 2 * M + S.w * Z, height = 2 * M + S.h * Z;
  const parts = [`<svg xmlns="${SVG_NS}" viewBox="0 0 ${width} ${height}" width="${width * 2}" height="${height * 2}">`,
    `<title>${title}</title>`, `<rect width="${width}" height="${height}" fill="#3b3f4a"/>`];
  for (let r = 0; r < S.h; r++)
    for (let c = 0; c < S.w; c++) {
      const fill = S.cells[r][c] === "." ? "#fbfaf6" : "#3b3f4a";
      parts.push(`<rect x="${M + c * Z}" y="${M + r * Z}" width="${Z}" height="${Z}" fill="${fill}" stroke="#c9c5ba"/>`);
    }
  const [x, y] = centre(...S.start), d = Z * 0.36;
  parts.push(`<path d="M${x} ${y - d}L${x + d} ${y}L${x} ${y + d}L${x - d} ${y}Z" fill="#d2462b"/>`);
  if (letters !== null) {
    const points = pathPoints(letters).map((p) => p.join(",")).join(" ");
    parts.push(`<polyline points="${points}" fill="none" stroke="#2563c9" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>`);
  }
  parts.push("</svg>");
  return parts.join("\n") + "\n";
}

function fillPrintView() {
  $("print-title").textContent = `Puzzle, ${S.w} × ${S.h}`;
  $("print-puzzle").innerHTML = standaloneSvg(null, "puzzle");
  const one = S.unique && S.unique.answer === "one";
  $("print-solution").innerHTML = one
    ? standaloneSvg(S.unique.paths[0], "solution")
    : "<p>The puzzle has no single solution yet: " + ($("verdict-word").textContent) + ".</p>";
}

function status(text, error) {
  $("status").textContent = text;
  $("status").classList.toggle("error", !!error);
}

// ---- Keys and buttons -----------------------------------------------------------

function onKey(event) {
  if (event.target.tagName === "INPUT" && event.target.type !== "checkbox") return;
  const key = event.key.toLowerCase(), ctrl = event.ctrlKey || event.metaKey;
  const actions = {
    f: () => setTool("floor"), 1: () => setTool("floor"),
    w: () => setTool("wall"), 2: () => setTool("wall"),
    s: () => setTool("start"), 3: () => setTool("start"),
    h: () => { $("hints").checked = !$("hints").checked; hintsChanged(); },
    " ": togglePlay, "[": () => changeSpeed(-3), "]": () => changeSpeed(3), g: generate,
  };
  let action = ctrl ? null : actions[key];
  if (ctrl && key === "z") action = event.shiftKey ? redo : undo;
  if (ctrl && key === "y") action = redo;
  if (!action) return;
  event.preventDefault();
  action();
}

function hintsChanged() {
  if ($("hints").checked) askHints();
  else { S.hints = null; $("hints-summary").textContent = ""; drawHints(); }
}

function wire() {
  const grid = $("grid");
  grid.addEventListener("pointerdown", strokeStart);
  grid.addEventListener("pointermove", strokeMove);
  grid.addEventListener("pointerup", strokeEnd);
  grid.addEventListener("pointercancel", strokeEnd);
  grid.addEventListener("contextmenu", (event) => event.preventDefault());
  for (const button of document.querySelectorAll(".tool"))
    button.addEventListener("click", () => setTool(button.dataset.tool));
  $("undo").onclick = undo;
  $("redo").onclick = redo;
  $("resize").onclick = () => resize(false);
  $("clear").onclick = () => resize(true);
  $("generate").onclick = generate;
  $("hints").onchange = hintsChanged;
  $("play").onclick = togglePlay;
  $("speed").oninput = () => changeSpeed(0);
  $("open").onclick = () => $("open-file").click();
  $("open-file").onchange = (event) => { if (event.target.files[0]) openFile(event.target.files[0]); event.target.value = ""; };
  $("save-puzzle").onclick = () => download("puzzle.txt", "application/octet-stream", puzzleBytes());
  $("save-picture").onclick = () => download("picture.txt", "text/plain", framedText());
  $("save-svg").onclick = () => download("puzzle.svg", "image/svg+xml",
    standaloneSvg(S.path ? S.path.letters : null, "puzzle"));
  $("print").onclick = () => { fillPrintView(); window.print(); };
  window.addEventListener("beforeprint", fillPrintView);
  document.addEventListener("keydown", onKey);
}

S.cells = blankCells(S.w, S.h);
wire();
setTool("floor");
buildGrid();
edited();
