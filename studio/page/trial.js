// Play mode, where the maker (or any player) tries the puzzle blind: the
// path hidden, the player walks from the start by dragging over the squares
// (never across a wall between squares, which the walk refuses);
// after every step the server says whether some path begins with the walk
// (/api/step), and the step that none takes is marked. "Explain" shows the
// next deduction of the grade's trail (/api/grade with explain) in words and
// on the grid; "Reveal" draws the path.
import { ask } from "./api.js";
import * as picture from "./model.js";
import { model, isCurrent } from "./model.js";
import { squareUnder } from "./grid.js";

let redraw = () => {};
let failed = () => {};
let walking = false; // a drag of the walk under way

// The function that draws the page after a change, and the one told when the
// server does not answer.
export function onTrialChange(draw, onFailure) {
  redraw = draw;
  failed = onFailure;
}

export function setMode(mode) {
  model.mode = mode;
  picture.startWalk();
  redraw();
}

// Asks how far some path follows the walk; the answer is kept with the
// letters it was asked for.
async function checkWalk() {
  const letters = picture.walkLetters();
  const got = await ask("step", picture.pictureRequest({ path: letters }), failed);
  if (!got || (got.status === 200 && got.answer.answer === "stopped")) return;
  if (letters !== picture.walkLetters()) return; // a newer walk asks its own
  model.stepCheck = { ...got, letters };
  redraw();
}

function walkOnto(event) {
  const at = squareUnder(event);
  if (!at || !picture.walkTo(at[0], at[1])) return;
  checkWalk();
  redraw();
}

// A drag that starts on the walk's last square (or beside it) walks on.
export function walkStart(event) {
  const at = squareUnder(event);
  if (!at) return;
  event.preventDefault();
  document.getElementById("grid").setPointerCapture(event.pointerId);
  walking = true;
  walkOnto(event);
}

export function walkMove(event) {
  if (walking) walkOnto(event);
}

export function walkEnd() {
  walking = false;
}

// The grade's trail of the picture as it is now, asked once.
async function trail() {
  if (isCurrent(model.trail)) return model.trail;
  const got = await ask("grade", picture.pictureRequest({ explain: true }), failed);
  if (!got) return null;
  model.trail = got;
  // The grade's own answer is in it too (a question of the same kind under
  // way was replaced by this one).
  if (!isCurrent(model.grade)) model.grade = got;
  return got;
}

// The next deduction of the trail, after the one shown.
export async function explainNext() {
  const got = await trail();
  if (!got || got.status !== 200) return;
  const deductions = got.answer.trail || [];
  if (model.explained < deductions.length - 1) model.explained++;
  redraw();
}

// The deduction shown, or null.
export function explainedDeduction() {
  const got = model.trail;
  if (!isCurrent(got) || got.status !== 200 || model.explained < 0) return null;
  return (got.answer.trail || [])[model.explained] || null;
}

export function reveal() {
  model.revealed = !model.revealed;
  redraw();
}
