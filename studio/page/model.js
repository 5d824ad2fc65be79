// The page's one state: the picture being drawn (with the rules of a
// numbered picture: numbers, an end, walls between squares), its history
// for undo and redo, the answers of the server's questions (each with the edit it
// answers, so that an answer to an older picture is known as such), whether
// hints are shown, the position of the path being played, and in play mode
// the player's walk, what the server said of it, the deduction explained and
// whether the path is revealed. Every other
// module reads the picture and the answers here, never from the page's
// elements, and changes them through the functions below.

export const MAX_WIDTH = 31, MAX_HEIGHT = 38; // the largest picture's room
const HISTORY_LENGTH = 500;

function blankCells(width, height, square = ".") {
  return Array.from({ length: height }, () => Array(width).fill(square));
}

// A numbered picture's rules, kept with its squares: numbers holds the
// squares of numbers 2, 3, ... in order (the start is number 1), end the
// square the path ends on (null: anywhere), walls each wall between two
// side-by-side squares, the left or upper one first. A plain picture has
// none of them.
const noRules = () => ({ numbers: [], end: null, walls: [] });

export const model = {
  picture: { width: 6, height: 5, cells: blankCells(6, 5), start: [0, 0], ...noRules() },
  tool: "floor",
  undoList: [],
  redoList: [],
  edit: 0, // counts the edits; an answer carries the edit it answers
  // The answers: null until one came. verdict is /api/unique's, count
  // /api/solve's, hints /api/hints'; each {edit, status, answer}.
  verdict: null,
  count: null,
  hints: null,
  hintsShown: false,
  play: { shown: 0, running: false }, // steps of the path played
  speed: 12, // squares a second
  // grade is /api/grade's answer to the picture, asked once it has one path;
  // trail the same with its deductions explained.
  grade: null,
  trail: null,
  mode: "edit", // or "play": the path hidden, the player walks it
  walk: [], // the squares walked from the start, the start first: [row, col]
  stepCheck: null, // /api/step's answer for the walk's letters, with them
  explained: -1, // the deduction of the trail shown, -1: none yet
  revealed: false, // the path drawn in play mode
  seedUsed: null, // the seed of the puzzle generated last, as the server said
};

// Whether an answer is the one to the picture as it is now.
export function isCurrent(answer) {
  return answer !== null && answer.edit === model.edit;
}

// The square's kind: "start", "floor" or "wall".
export function squareAt(row, col) {
  const { cells, start } = model.picture;
  if (row === start[0] && col === start[1]) return "start";
  return cells[row][col] === "." ? "floor" : "wall";
}

// The text picture the server reads: the squares inside a frame of walls. At
// the largest width or height there is no room for the right or bottom side
// of the frame, and the solver needs none there.
export function pictureText() {
  const { width, height } = model.picture;
  const right = width < MAX_WIDTH ? "#" : "";
  const full = "#".repeat(width + 1) + right;
  const lines = [full];
  const letter = { start: "S", floor: ".", wall: "#" };
  for (let row = 0; row < height; row++) {
    let line = "#";
    for (let col = 0; col < width; col++) line += letter[squareAt(row, col)];
    lines.push(line + right);
  }
  if (height < MAX_HEIGHT) lines.push(full);
  return lines.join("\n") + "\n";
}

export function snapshot() {
  const { width, height, cells, start, numbers, end, walls } = model.picture;
  return { width, height, cells: cells.map((row) => row.slice()), start: start.slice(),
           numbers: numbers.map((square) => square.slice()), end: end && end.slice(),
           walls: walls.map(([a, b]) => [a.slice(), b.slice()]) };
}

// A snapshot back as the picture: undo and redo hand over the one they pop.
function restore(shot) {
  model.picture = shot;
}

// ---- The rules of a numbered picture ------------------------------------------

const same = (a, b) => a !== null && b !== null && a[0] === b[0] && a[1] === b[1];
// The server names squares by row and column of the framed picture, from 1.
const framed = ([row, col]) => [row + 2, col + 2];
const inside = ([row, col]) => [row - 2, col - 2];

export function isNumbered() {
  const { numbers, end, walls } = model.picture;
  return numbers.length > 0 || end !== null || walls.length > 0;
}

// The rules as the server reads them (rules_json's shape), or null for a
// plain picture, whose questions go without them.
export function rulesJson() {
  if (!isNumbered()) return null;
  const { start, numbers, end, walls } = model.picture;
  return {
    numbers: numbers.length ? [start, ...numbers].map(framed) : [],
    end: end && framed(end),
    walls: walls.map(([a, b]) => [framed(a), framed(b)]),
  };
}

// The body of a question about the picture: its text, its rules when it is
// numbered, and whatever else the question takes.
export function pictureRequest(extra = {}) {
  const rules = rulesJson();
  return { picture: pictureText(), ...(rules ? { rules } : {}), ...extra };
}

// The rules the server read from a numbered text picture.
export function loadRules(rules) {
  const picture = model.picture;
  picture.numbers = rules.numbers.slice(1).map(inside);
  picture.end = rules.end && inside(rules.end);
  picture.walls = rules.walls.map(([a, b]) => [inside(a), inside(b)]);
}

// The number on a square (the start is 1 once there are numbers), or 0.
export function numberAt(row, col) {
  const { start, numbers } = model.picture;
  if (numbers.length && same(start, [row, col])) return 1;
  const index = numbers.findIndex((square) => same(square, [row, col]));
  return index < 0 ? 0 : index + 2;
}

// The number tool: a floor square gets the next number; a numbered one
// loses its number, and the numbers after it move down by one. False when
// nothing changed (the start, a wall).
export function toggleNumber(row, col) {
  if (squareAt(row, col) !== "floor") return false;
  const numbers = model.picture.numbers;
  const index = numbers.findIndex((square) => same(square, [row, col]));
  if (index >= 0) numbers.splice(index, 1);
  else numbers.push([row, col]);
  return true;
}

// The end tool: the end on a floor square, or off it again.
export function toggleEnd(row, col) {
  if (squareAt(row, col) !== "floor") return false;
  const picture = model.picture;
  picture.end = same(picture.end, [row, col]) ? null : [row, col];
  return true;
}

// The two squares of a side in order (left or upper first), or null when
// they are not side by side inside the grid.
function side(a, b) {
  const { width, height } = model.picture;
  if (Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) !== 1) return null;
  for (const [row, col] of [a, b]) if (row < 0 || col < 0 || row >= height || col >= width) return null;
  return a[0] < b[0] || a[1] < b[1] ? [a, b] : [b, a];
}

export function wallBetween(a, b) {
  const pair = side(a, b);
  return !!pair && model.picture.walls.some(([p, q]) => same(p, pair[0]) && same(q, pair[1]));
}

// A wall between two side-by-side path squares put up (on) or taken down;
// false when nothing changed or the squares cannot have one.
export function setWallBetween(a, b, on) {
  const pair = side(a, b);
  if (!pair || pair.some(([row, col]) => squareAt(row, col) === "wall")) return false;
  if (wallBetween(a, b) === on) return false;
  const picture = model.picture;
  if (on) picture.walls.push(pair);
  else picture.walls = picture.walls.filter(([p, q]) => !(same(p, pair[0]) && same(q, pair[1])));
  return true;
}

// The rules that stand on a square no longer a path square, or outside the
// grid, or (numbers and the end) on the start, go.
function keepRulesFitting() {
  const picture = model.picture;
  const fits = ([row, col]) => row < picture.height && col < picture.width && squareAt(row, col) !== "wall";
  const floor = (square) => fits(square) && !same(square, picture.start);
  picture.numbers = picture.numbers.filter(floor);
  if (picture.end && !floor(picture.end)) picture.end = null;
  picture.walls = picture.walls.filter(([a, b]) => fits(a) && fits(b));
}

// Keeps the picture before an edit for undo; the redo list goes.
export function remember(before) {
  model.undoList.push(before);
  if (model.undoList.length > HISTORY_LENGTH) model.undoList.shift();
  model.redoList = [];
}

// Undo and redo: false when there is nothing to go back or forward to.
export function undo() {
  if (!model.undoList.length) return false;
  model.redoList.push(snapshot());
  restore(model.undoList.pop());
  return true;
}

export function redo() {
  if (!model.redoList.length) return false;
  model.undoList.push(snapshot());
  restore(model.redoList.pop());
  return true;
}

// A new edit: every answer now belongs to an older picture, the path being
// played stops and the walk starts again.
export function edited() {
  model.edit++;
  model.play = { shown: 0, running: false };
  startWalk();
}

// ---- The walk of play mode ----------------------------------------------------

// Back at the start, nothing explained, the path hidden.
export function startWalk() {
  model.walk = [model.picture.start.slice()];
  model.stepCheck = null;
  model.explained = -1;
  model.revealed = false;
}

const LETTER = { "0,1": "d", "-1,0": "e", "0,-1": "s", "1,0": "x" };

// The walk as the letters of its steps.
export function walkLetters() {
  let letters = "";
  for (let i = 1; i < model.walk.length; i++) {
    const [r0, c0] = model.walk[i - 1], [r1, c1] = model.walk[i];
    letters += LETTER[`${r1 - r0},${c1 - c0}`];
  }
  return letters;
}

// The walk onto a square: a step from its last square to a neighbour not yet
// entered that is floor, or back onto the square before the last, which
// takes the last step back. False (nothing changed) for any other square.
export function walkTo(row, col) {
  const walk = model.walk;
  const [lastRow, lastCol] = walk[walk.length - 1];
  const before = walk[walk.length - 2];
  if (before && before[0] === row && before[1] === col) {
    walk.pop();
    return true;
  }
  if (Math.abs(row - lastRow) + Math.abs(col - lastCol) !== 1) return false;
  if (squareAt(row, col) !== "floor") return false;
  if (walk.some(([r, c]) => r === row && c === col)) return false;
  if (wallBetween([lastRow, lastCol], [row, col])) return false;
  walk.push([row, col]);
  return true;
}

// Whether every floor square is walked.
export function walkDone() {
  const { width, height } = model.picture;
  let floor = 0;
  for (let row = 0; row < height; row++)
    for (let col = 0; col < width; col++) floor += squareAt(row, col) === "floor";
  return model.walk.length === floor + 1;
}

// The step of the walk that no path takes after the ones before it, as the
// server said of the letters then walked, while the walk still holds it:
// its index, or -1.
export function wrongStep() {
  const check = model.stepCheck;
  if (!check || check.status !== 200 || check.answer.answer !== "turned") return -1;
  const begun = check.answer.begun;
  const kept = check.letters.slice(0, begun + 1);
  return kept.length === begun + 1 && walkLetters().startsWith(kept) ? begun : -1;
}

// Paints one square; false when nothing changed. The start square stays
// floor: walls and floor paint around it.
export function paint(row, col, kind) {
  const picture = model.picture;
  if (kind === "start") {
    if (squareAt(row, col) === "start") return false;
    picture.start = [row, col];
    picture.cells[row][col] = ".";
    keepRulesFitting();
    return true;
  }
  const square = kind === "floor" ? "." : "#";
  if (squareAt(row, col) === "start" || picture.cells[row][col] === square) return false;
  picture.cells[row][col] = square;
  keepRulesFitting();
  return true;
}

// The kind a stroke paints that starts on a square with the tool: one that
// starts on a square of the tool's kind paints walls (or floor on a wall).
export function strokeKind(row, col, tool) {
  const kind = squareAt(row, col);
  if (tool === "floor" && kind === "floor") return "wall";
  if (tool === "wall" && kind === "wall") return "floor";
  return tool;
}

// A new size, keeping what is drawn (or all floor when cleared), the start
// in the corner when it falls outside.
export function resize(width, height, clear) {
  const before = snapshot();
  const old = model.picture;
  const cells = blankCells(width, height);
  if (!clear)
    for (let row = 0; row < Math.min(height, old.height); row++)
      for (let col = 0; col < Math.min(width, old.width); col++) cells[row][col] = old.cells[row][col];
  let start = old.start;
  if (clear || start[0] >= height || start[1] >= width) start = [0, 0];
  cells[start[0]][start[1]] = ".";
  const rules = clear ? noRules() : { numbers: old.numbers, end: old.end, walls: old.walls };
  model.picture = { width, height, cells, start, ...rules };
  keepRulesFitting();
  remember(before);
}

// A picture from the server's framed text (every square read as the solver
// reads it): the frame's first line and column dropped, and the walls after
// the last floor square, unless the size is given. No rules: loadRules adds
// a numbered picture's.
export function loadPictureText(text, width, height) {
  let lines = text.split("\n").filter((line) => line.length).slice(1).map((line) => line.slice(1));
  const widest = Math.max(...lines.map((line) => line.length));
  lines = lines.map((line) => line.padEnd(widest, "#"));
  if (width === undefined) {
    const used = (square) => square === "." || square === "S";
    height = lines.reduce((last, line, row) => ([...line].some(used) ? row + 1 : last), 0);
    width = lines.reduce((last, line) => Math.max(last, [...line].findLastIndex(used) + 1), 0);
  }
  width = Math.min(Math.max(width, 2), MAX_WIDTH);
  height = Math.min(Math.max(height, 2), MAX_HEIGHT);
  const before = snapshot();
  const cells = blankCells(width, height, "#");
  let start = null;
  for (let row = 0; row < height; row++)
    for (let col = 0; col < width; col++) {
      const square = (lines[row] || "")[col] || "#";
      if (square === "S") start = [row, col];
      cells[row][col] = square === "." ? "." : "#";
    }
  start = start || [0, 0];
  cells[start[0]][start[1]] = ".";
  model.picture = { width, height, cells, start, ...noRules() };
  remember(before);
}

// The path shown: the only one, or the first of two, from the last verdict.
export function shownPath() {
  const verdict = model.verdict;
  if (!verdict || verdict.status !== 200 || !verdict.answer.paths) return null;
  return verdict.answer.paths.length ? verdict.answer.paths[0] : null;
}
