// The grid in one SVG, drawn from the model: the squares, the start, a
// numbered picture's numbers, end and walls between squares, the
// marks of the verdict (the squares the reasons name, the square where two
// paths part), the paths, the forced steps of the hints and the path being
// played; in play mode only the player's walk, its wrong step, the squares of
// the deduction explained, and the path once revealed.
import { model, numberAt, shownPath, squareAt, wrongStep } from "./model.js";

const SQUARE = 24, FRAME = 10; // a square's side and the frame's, in SVG units
const SVG_NS = "http://www.w3.org/2000/svg";
const STEP = { d: [0, 1], e: [-1, 0], s: [0, -1], x: [1, 0] };

const grid = document.getElementById("grid");
let drawnSize = ""; // the size the squares were made for

function element(name, attributes, parent) {
  const node = document.createElementNS(SVG_NS, name);
  for (const key in attributes) node.setAttribute(key, attributes[key]);
  if (parent) parent.appendChild(node);
  return node;
}

const centre = (row, col) => [FRAME + col * SQUARE + SQUARE / 2, FRAME + row * SQUARE + SQUARE / 2];
// The server names squares by row and column of the framed picture, counted
// from 1 (the frame is row 1 and column 1); the grid's squares are inside it,
// from 0.
const insideFrame = ([row, col]) => [row - 2, col - 2];
const layer = (id) => document.getElementById(id);

// The squares once per size; edits then change only their classes.
function buildSquares() {
  const { width: columns, height: rows } = model.picture;
  grid.textContent = "";
  const width = 2 * FRAME + columns * SQUARE, height = 2 * FRAME + rows * SQUARE;
  grid.setAttribute("viewBox", `0 0 ${width} ${height}`);
  // Small pictures drawn larger; CSS shrinks large ones to the window.
  const scale = Math.max(1.4, Math.min(2.6, 420 / Math.max(width, height)));
  grid.setAttribute("width", width * scale);
  grid.setAttribute("height", height * scale);
  element("rect", { x: 0, y: 0, width, height, class: "cell frame" }, grid);
  const cells = element("g", { id: "cells" }, grid);
  for (let row = 0; row < rows; row++)
    for (let col = 0; col < columns; col++)
      element("rect", { id: `c-${row}-${col}`, x: FRAME + col * SQUARE, y: FRAME + row * SQUARE,
                        width: SQUARE, height: SQUARE, class: "cell" }, cells);
  for (const id of ["marks", "paths", "hint-steps", "walk", "start", "rules"]) element("g", { id }, grid);
}

// The squares of a path of letters from the start, as SVG points.
function pathPoints(letters) {
  let [row, col] = model.picture.start;
  const points = [centre(row, col)];
  for (const letter of letters) {
    const [down, right] = STEP[letter] || [0, 0];
    row += down; col += right;
    points.push(centre(row, col));
  }
  return points;
}

function polyline(points, className, parent, id) {
  const line = element("polyline", { points: points.map((p) => p.join(",")).join(" "), class: className }, parent);
  line.id = id;
  return line;
}

function drawSquares() {
  const { width, height, start } = model.picture;
  for (let row = 0; row < height; row++)
    for (let col = 0; col < width; col++)
      layer(`c-${row}-${col}`).setAttribute("class", "cell " + squareAt(row, col));
  const mark = layer("start");
  mark.textContent = "";
  const [x, y] = centre(start[0], start[1]);
  const d = SQUARE * 0.36;
  element("path", { d: `M${x} ${y - d}L${x + d} ${y}L${x} ${y + d}L${x - d} ${y}Z`, class: "start-mark" }, mark);
}

function squareMark(square, className, parent) {
  const [row, col] = square;
  return element("rect", { x: FRAME + col * SQUARE + 2, y: FRAME + row * SQUARE + 2, width: SQUARE - 4,
                           height: SQUARE - 4, class: className }, parent);
}

// The last verdict's marks; while the picture is being drawn the last
// verdict's stay until the new one comes. In play mode none: they would
// give the path away.
function drawVerdict() {
  const marks = layer("marks"), paths = layer("paths");
  marks.textContent = ""; paths.textContent = "";
  const verdict = model.verdict;
  if (model.mode === "play") {
    if (model.revealed && shownPath() !== null) polyline(pathPoints(shownPath()), "path", paths, "path-1");
    return;
  }
  if (!verdict || verdict.status !== 200) return;
  const answer = verdict.answer;
  for (const reason of answer.reasons || [])
    for (const square of reason.squares) squareMark(insideFrame(square), "reason-mark", marks);
  // Where the two paths part: the first square they leave by different
  // steps; the second path, lighter, is drawn below the first.
  if (answer.answer === "several") {
    polyline(pathPoints(answer.paths[1]), "path second", paths, "path-2");
    if (answer.apart.length) {
      const [x, y] = centre(...insideFrame(answer.apart[0]));
      element("circle", { cx: x, cy: y, r: SQUARE * 0.42, class: "apart" }, marks);
    }
  }
  const path = shownPath();
  if (path !== null) drawPath(path, paths);
}

// Play mode: the walk, its step that no path takes, and the squares of the
// deduction explained.
function drawWalk(explained) {
  const walk = layer("walk");
  walk.textContent = "";
  if (model.mode !== "play") return;
  for (const square of (explained && explained.squares) || [])
    squareMark(insideFrame(square), "explain-mark", walk);
  const points = model.walk.map(([row, col]) => centre(row, col));
  if (points.length > 1) polyline(points, "walk", walk, "walk-line");
  const wrong = wrongStep();
  if (wrong >= 0) {
    const [[x1, y1], [x2, y2]] = [points[wrong], points[wrong + 1]];
    element("line", { x1, y1, x2, y2, class: "wrong-step", id: "wrong-step" }, walk);
  }
  const [x, y] = points[points.length - 1];
  element("circle", { cx: x, cy: y, r: SQUARE * 0.22, class: "walk-head" }, walk);
}

// The path, or while it is played its squares up to the one reached and
// the walker there.
function drawPath(letters, parent) {
  const play = model.play;
  const played = play.running || play.shown > 0;
  const points = pathPoints(letters).slice(0, played ? play.shown + 1 : undefined);
  polyline(points, "path", parent, "path-1");
  if (!played) return;
  const [x, y] = points[points.length - 1];
  element("circle", { cx: x, cy: y, r: SQUARE * 0.28, class: "walker", id: "walker" }, parent);
}

function drawHints() {
  const steps = layer("hint-steps");
  steps.textContent = "";
  const hints = model.hints;
  if (model.mode === "play" || !model.hintsShown || !hints || hints.status !== 200) return;
  for (const [from, to] of hints.answer.forced || []) {
    const [x1, y1] = centre(...insideFrame(from)), [x2, y2] = centre(...insideFrame(to));
    element("line", { x1, y1, x2, y2, class: "hint" }, steps);
  }
}

// The rules of a numbered picture, in edit and in play mode alike: each
// wall between squares a bar on their side, each number in its square (1 on
// the start once there are numbers), the end a ring.
function drawRules() {
  const rules = layer("rules");
  rules.textContent = "";
  const { walls, numbers, end, start } = model.picture;
  for (const [[r1, c1], [r2, c2]] of walls) {
    const x = FRAME + c2 * SQUARE, y = FRAME + r2 * SQUARE;
    const [x2, y2] = r1 === r2 ? [x, y + SQUARE] : [x + SQUARE, y];
    element("line", { x1: x, y1: y, x2, y2, class: "side-wall", id: `w-${r1}-${c1}-${r2}-${c2}` }, rules);
  }
  if (end) {
    const [x, y] = centre(...end);
    element("circle", { cx: x, cy: y, r: SQUARE * 0.4, class: "end-mark", id: "end-mark" }, rules);
  }
  for (const [row, col] of numbers.length ? [start, ...numbers] : []) {
    const [x, y] = centre(row, col);
    const text = element("text", { x, y, class: "number", id: `n-${row}-${col}` }, rules);
    text.textContent = String(numberAt(row, col));
  }
}

// Draws everything from the model; in play mode with the deduction explained.
export function drawGrid(explained) {
  const size = `${model.picture.width}x${model.picture.height}`;
  if (size !== drawnSize) buildSquares();
  drawnSize = size;
  drawSquares();
  drawRules();
  drawVerdict();
  drawHints();
  drawWalk(explained);
}

// A pointer event's place in squares: fractional columns and rows from the
// grid's top left.
function placeOf(event) {
  const point = grid.createSVGPoint();
  point.x = event.clientX; point.y = event.clientY;
  const p = point.matrixTransform(grid.getScreenCTM().inverse());
  return [(p.y - FRAME) / SQUARE, (p.x - FRAME) / SQUARE];
}

// The square (row, col) under a pointer event, or null outside the squares.
export function squareUnder(event) {
  const [y, x] = placeOf(event);
  const col = Math.floor(x), row = Math.floor(y);
  const { width, height } = model.picture;
  return row >= 0 && col >= 0 && row < height && col < width ? [row, col] : null;
}

// How near a side of a square the pointer must be to mean it, in squares.
const SIDE_REACH = 0.3;

// The side under a pointer event, as the two squares it lies between, or
// null when the pointer is nearer a square's middle or the side is the
// grid's edge.
export function sideUnder(event) {
  const [y, x] = placeOf(event);
  const row = Math.floor(y), col = Math.floor(x);
  const sides = [
    [x - col, [row, col - 1]], [col + 1 - x, [row, col + 1]],
    [y - row, [row - 1, col]], [row + 1 - y, [row + 1, col]],
  ];
  const [distance, beyond] = sides.reduce((a, b) => (b[0] < a[0] ? b : a));
  const { width, height } = model.picture;
  const inGrid = ([r, c]) => r >= 0 && c >= 0 && r < height && c < width;
  if (distance > SIDE_REACH || !inGrid([row, col]) || !inGrid(beyond)) return null;
  return [[row, col], beyond];
}

