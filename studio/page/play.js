// Playing the path shown, square by square, at the speed chosen (squares a
// second); any edit stops it (model.edited).
import { model, shownPath } from "./model.js";

const MIN_SPEED = 1, MAX_SPEED = 60;
let timer = null;
let redraw = () => {};

// The function that draws the page after each step.
export function onPlayStep(draw) {
  redraw = draw;
}

export function stopPlay() {
  clearInterval(timer);
  timer = null;
  model.play.running = false;
}

function step() {
  const path = shownPath();
  if (path === null || !model.play.running) return stopPlay();
  if (model.play.shown < path.length) model.play.shown++;
  if (model.play.shown >= path.length) stopPlay();
  redraw();
}

function startPlay() {
  const path = shownPath();
  if (path === null) return;
  // From the start again once the end was reached.
  if (model.play.shown >= path.length) model.play.shown = 0;
  model.play.running = true;
  timer = setInterval(step, 1000 / model.speed);
  redraw();
}

export function togglePlay() {
  if (model.play.running) stopPlay();
  else startPlay();
  redraw();
}

export function changeSpeed(speed) {
  model.speed = Math.min(MAX_SPEED, Math.max(MIN_SPEED, speed));
  if (model.play.running) {
    clearInterval(timer);
    timer = setInterval(step, 1000 / model.speed);
  }
}
