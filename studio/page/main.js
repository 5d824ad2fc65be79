// The studio's page: a grid of floor, walls and one start square that the
// puzzle maker paints with the mouse or the keys, with numbers, an end and
// walls between squares for a numbered puzzle, and after every edit the
// questions to the server (/api/unique, /api/solve for the number of paths,
// and /api/hints when hints are shown; /api/grade once it has one path)
// about the picture as the solver reads it. A new edit aborts the questions
// under way, and an answer to an older edit is dropped. In play mode the
// grid is walked instead of painted (trial.js). This module wires the
// controls to the model and draws the page again after every change.
import { ask } from "./api.js";
import { fillPrintView, readFile, save } from "./files.js";
import { drawGrid, sideUnder, squareUnder } from "./grid.js";
import * as picture from "./model.js";
import { model } from "./model.js";
import { drawPanel, showSize, showStatus } from "./panel.js";
import { changeSpeed, onPlayStep, stopPlay, togglePlay } from "./play.js";
import { explainNext, explainedDeduction, onTrialChange, reveal, setMode, walkEnd, walkMove,
         walkStart } from "./trial.js";

const byId = (id) => document.getElementById(id);

function draw() {
  const explained = explainedDeduction();
  drawGrid(explained);
  drawPanel(explained);
}

// ---- Questions --------------------------------------------------------------

const serverGone = (why) => showStatus("The server does not answer: " + why, true);

// Asks a question about the picture and keeps its answer in the model; an
// answer the server stopped (a newer one replaced it) is dropped.
async function askAbout(question, part) {
  const got = await ask(question, picture.pictureRequest(), serverGone);
  if (!got || (got.status === 200 && got.answer.answer === "stopped")) return;
  model[part] = got;
  draw();
  if (part !== "verdict") return;
  fillPrintView().catch(() => {});
  if (got.status === 200 && got.answer.answer === "one") askAbout("grade", "grade");
}

function askAll() {
  askAbout("unique", "verdict");
  askAbout("solve", "count");
  if (model.hintsShown) askAbout("hints", "hints");
}

let askTimer = null;

// After an edit: the questions go soon, or during a drag once it pauses.
function edited(delay = 10) {
  picture.edited();
  stopPlay();
  clearTimeout(askTimer);
  askTimer = setTimeout(askAll, delay);
  draw();
}

// ---- Painting with the mouse ------------------------------------------------

let stroke = null; // the drag under way: {kind, before, changed}, kind "between" with on

// The number and end tools act on the square pressed, once.
const SQUARE_TOOLS = { number: picture.toggleNumber, end: picture.toggleEnd };

function clickSquare(event, toggle) {
  const at = squareUnder(event);
  if (!at) return;
  event.preventDefault();
  const before = picture.snapshot();
  if (!toggle(at[0], at[1])) return;
  picture.remember(before);
  edited();
}

// A drag of the wall-between tool puts up walls on the sides it passes when
// the first side had none, and takes them down when it had one.
function sideStart(event) {
  const at = sideUnder(event);
  if (!at) return;
  event.preventDefault();
  byId("grid").setPointerCapture(event.pointerId);
  stroke = { kind: "between", on: !picture.wallBetween(...at), before: picture.snapshot(), changed: false };
  strokeMove(event);
}

function strokeStart(event) {
  if (model.mode === "play") return walkStart(event);
  if (event.button !== 2 && SQUARE_TOOLS[model.tool]) return clickSquare(event, SQUARE_TOOLS[model.tool]);
  if (event.button !== 2 && model.tool === "between") return sideStart(event);
  const at = squareUnder(event);
  if (!at) return;
  event.preventDefault();
  byId("grid").setPointerCapture(event.pointerId);
  const kind = event.button === 2 ? "wall" : picture.strokeKind(at[0], at[1], model.tool);
  stroke = { kind, before: picture.snapshot(), changed: false };
  strokeMove(event);
}

function strokeMove(event) {
  if (model.mode === "play") return walkMove(event);
  if (!stroke) return;
  let changed = false;
  if (stroke.kind === "between") {
    const at = sideUnder(event);
    changed = !!at && picture.setWallBetween(at[0], at[1], stroke.on);
  } else {
    const at = squareUnder(event);
    changed = !!at && picture.paint(at[0], at[1], stroke.kind);
  }
  if (changed) {
    stroke.changed = true;
    edited(150);
  }
}

function strokeEnd() {
  walkEnd();
  if (!stroke) return;
  if (stroke.changed) {
    picture.remember(stroke.before);
    edited();
  }
  stroke = null;
}

function setTool(tool) {
  model.tool = tool;
  drawPanel();
}

// ---- Size, generating, opening ----------------------------------------------

function readSize() {
  const field = (id, most) => Math.min(most, Math.max(2, Math.round(Number(byId(id).value) || 2)));
  return [field("width", picture.MAX_WIDTH), field("height", picture.MAX_HEIGHT)];
}

function resize(clear) {
  showStatus("");
  const [width, height] = readSize();
  picture.resize(width, height, clear);
  showSize();
  edited();
}

// The seed as typed: decimal digits up to 2^64 - 1, sent as a string so that
// no digit is lost to a JavaScript number.
function readSeed() {
  const text = byId("seed").value.trim();
  return /^[0-9]+$/.test(text) ? text.replace(/^0+(?=.)/, "") : "1";
}

// What generate is asked besides the size and the seed: the grade, the
// share of walls and the start, and a numbered puzzle's numbers and walls
// between squares, each only when given (numbers 0: none).
function generateShape() {
  const shape = {};
  const grade = byId("grade").value, walls = byId("walls").value.trim(), start = byId("gen-start").value.trim();
  const numbers = Number(byId("gen-numbers").value.trim() || 0), between = byId("gen-between").value.trim();
  if (grade) shape.grade = grade;
  if (walls !== "") shape.walls = Number(walls);
  if (start) shape.start = start;
  if (numbers) shape.numbers = numbers;
  if (between !== "") shape.walls_between = Number(between);
  return shape;
}

async function generate() {
  const [width, height] = readSize();
  const seed = readSeed();
  showStatus(`Generating ${width} × ${height} from seed ${seed}…`);
  byId("generate").disabled = byId("new").disabled = true;
  const got = await ask("generate", { width, height, seed, ...generateShape() }, serverGone);
  byId("generate").disabled = byId("new").disabled = false;
  if (!got) return;
  if (got.status !== 200 || got.answer.answer !== "done")
    return showStatus("No puzzle: " + (got.answer.error || got.answer.reason || got.answer.answer), true);
  // With a grade the seed moves on to the first whose puzzle has it: the
  // status and the seed field show the one used.
  const used = String(got.answer.seed);
  model.seedUsed = used;
  byId("seed").value = used;
  picture.loadPictureText(got.answer.picture, width, height);
  if (got.answer.rules) picture.loadRules(got.answer.rules);
  showSize();
  edited();
  const grade = got.answer.grade ? `, ${got.answer.grade}` : "";
  const rules = got.answer.rules
    ? `, ${got.answer.numbers} numbers and ${got.answer.walls_between} walls between squares` : "";
  showStatus(`Generated ${width} × ${height}, seed ${used}${grade}${rules}.`);
}

// The next seed after the one used last (or the one typed), generated.
function generateNew() {
  const from = model.seedUsed !== null ? model.seedUsed : readSeed();
  byId("seed").value = ((BigInt(from) + 1n) % (1n << 64n)).toString();
  generate();
}

async function openFile(file) {
  const got = await readFile(file, serverGone);
  if (!got) return;
  if (got.status !== 200) return showStatus(`${file.name}: ${got.answer.error}`, true);
  picture.loadPictureText(got.answer.picture);
  if (got.answer.rules) picture.loadRules(got.answer.rules);
  showSize();
  edited();
  showStatus(`Opened ${file.name}.`);
}

// ---- Undo, hints, keys and buttons ------------------------------------------

function undo() {
  if (picture.undo()) { showSize(); edited(); }
}

function redo() {
  if (picture.redo()) { showSize(); edited(); }
}

function showHints(shown) {
  model.hintsShown = shown;
  if (shown) askAbout("hints", "hints");
  else model.hints = null;
  draw();
}

function saveAs(kind) {
  save(kind).catch((error) => showStatus("Not saved: " + error.message, true));
}

function onKey(event) {
  if (event.target.tagName === "INPUT" && event.target.type !== "checkbox") return;
  const key = event.key.toLowerCase(), ctrl = event.ctrlKey || event.metaKey;
  const actions = {
    f: () => setTool("floor"), 1: () => setTool("floor"),
    w: () => setTool("wall"), 2: () => setTool("wall"),
    s: () => setTool("start"), 3: () => setTool("start"),
    4: () => setTool("number"), 5: () => setTool("end"), 6: () => setTool("between"),
    h: () => showHints(!model.hintsShown),
    " ": togglePlay, "[": () => setSpeed(model.speed - 3), "]": () => setSpeed(model.speed + 3),
    g: generate, n: generateNew,
    p: () => setMode(model.mode === "play" ? "edit" : "play"),
    e: () => model.mode === "play" && explain(), r: () => model.mode === "play" && reveal(),
  };
  let action = ctrl ? null : actions[key];
  if (ctrl && key === "z") action = event.shiftKey ? redo : undo;
  if (ctrl && key === "y") action = redo;
  if (!action) return;
  event.preventDefault();
  action();
}

function explain() {
  explainNext().catch((error) => showStatus("No explanation: " + error.message, true));
}

function setSpeed(speed) {
  changeSpeed(speed);
  byId("speed").value = model.speed;
}

function wire() {
  const grid = byId("grid");
  grid.addEventListener("pointerdown", strokeStart);
  grid.addEventListener("pointermove", strokeMove);
  grid.addEventListener("pointerup", strokeEnd);
  grid.addEventListener("pointercancel", strokeEnd);
  grid.addEventListener("contextmenu", (event) => event.preventDefault());
  for (const button of document.querySelectorAll(".tool"))
    button.addEventListener("click", () => setTool(button.dataset.tool));
  byId("undo").onclick = undo;
  byId("redo").onclick = redo;
  byId("resize").onclick = () => resize(false);
  byId("clear").onclick = () => resize(true);
  byId("generate").onclick = generate;
  byId("new").onclick = generateNew;
  byId("mode").onclick = () => setMode(model.mode === "play" ? "edit" : "play");
  byId("explain").onclick = explain;
  byId("reveal").onclick = reveal;
  byId("hints").onchange = (event) => showHints(event.target.checked);
  byId("play").onclick = togglePlay;
  byId("speed").oninput = (event) => changeSpeed(Number(event.target.value));
  byId("open").onclick = () => byId("open-file").click();
  byId("open-file").onchange = (event) => {
    if (event.target.files[0]) openFile(event.target.files[0]);
    event.target.value = "";
  };
  for (const kind of ["puzzle", "picture", "svg"]) byId("save-" + kind).onclick = () => saveAs(kind);
  byId("print").onclick = () => fillPrintView().then(() => window.print(), (error) =>
    showStatus("Nothing to print: " + error.message, true));
  document.addEventListener("keydown", onKey);
}

onPlayStep(draw);
onTrialChange(draw, serverGone);
wire();
showSize();
edited();
