// The panel beside the grid and the controls of the bar, drawn from the
// model: the verdict, its grade and its reasons, the hints, the number of
// paths, the path to play, play mode's walk and explanation, the tools, undo
// and redo, and the status line. An answer to an older picture is shown as
// pending, never beside a newer one.
import { model, isCurrent, shownPath, walkDone, walkLetters, wrongStep } from "./model.js";

const byId = (id) => document.getElementById(id);

const VERDICT = {
  one: ["Exactly one path", "The path is drawn; play it below."],
  several: ["At least two paths", "Two of them drawn (blue, and orange lighter); the circle marks where they part."],
  none: ["No path", ""],
  open: ["Still open", "The question ran past its bound; draw on, or make the picture simpler."],
};

// The verdict's words: [answer, word, detail].
export function verdictWords(verdict) {
  if (!verdict) return ["", "—", ""];
  const answer = verdict.answer;
  if (verdict.status !== 200) return ["fault", "Not a puzzle yet", answer.error || ""];
  const [word, detail] = VERDICT[answer.answer] || [answer.answer, ""];
  if (answer.answer !== "none") return [answer.answer, word, detail];
  return [answer.answer, word, answer.shown_by_engine
    ? "Shown by the SAT engine: no quick reason names squares."
    : "Marked squares: see the reasons."];
}

// A share in hundredths or as a fraction, as a percentage.
const percent = (share) => `${Math.round(share <= 1 ? share * 100 : share)} %`;

// The grade of the picture as it is now, with its score and what share of
// the path it gives away where the server tells them.
function gradeText(grade) {
  if (!isCurrent(grade) || grade.status !== 200) return "";
  const answer = grade.answer;
  let text = "Grade: " + answer.grade;
  if (answer.score !== undefined && answer.score !== null) text += ` · score ${answer.score}`;
  if (answer.gives_away !== undefined && answer.gives_away !== null)
    text += ` · gives away ${percent(answer.gives_away)}`;
  return text;
}

function drawVerdict() {
  const box = byId("verdict");
  // Pending until the verdict of the picture as it is now has come: the
  // last one's words would stand beside newer answers.
  const current = isCurrent(model.verdict);
  const [answer, word, detail] = current ? verdictWords(model.verdict) : ["pending", "…", ""];
  box.dataset.answer = answer;
  byId("verdict-word").textContent = word;
  byId("verdict-detail").textContent = model.mode === "play" && current ? "" : detail;
  byId("verdict-grade").textContent = current ? gradeText(model.grade) : "";
  const list = byId("reasons");
  list.textContent = "";
  const shown = current && model.mode !== "play" && model.verdict.status === 200;
  const reasons = shown ? model.verdict.answer.reasons : [];
  for (const reason of reasons || []) {
    const item = document.createElement("li");
    item.textContent = reason.text;
    list.appendChild(item);
  }
}

function hintsText(hints) {
  if (!model.hintsShown || !hints) return "";
  const answer = hints.answer;
  if (hints.status !== 200) return "No hints: " + (answer.error || "not a puzzle");
  if (answer.answer === "none") return "No hints: the puzzle has no path.";
  if (answer.answer === "open") return "Hints still open: the question ran past its bound.";
  return `${answer.forced.length} of ${answer.steps} steps are forced (green).`;
}

// The number of paths, from the solver's count; open when it ran past its
// bound, as on a large open room.
function countText(count) {
  if (!count) return "";
  if (!isCurrent(count)) return "Paths in all: …";
  if (count.status !== 200) return "";
  return count.answer.count !== null
    ? "Paths in all: " + count.answer.count
    : "Paths in all: still open (the count ran past its bound).";
}

function pathText(path) {
  if (path === null) return "No path to play.";
  const shown = path.slice(0, 60) + (path.length > 60 ? "…" : "");
  return `A path of ${path.length + 1} squares: ${shown}`;
}

// What play mode says of the walk: how far it is, whether a step of it is
// one that no path takes, and whether the puzzle is solved.
function walkText() {
  const steps = walkLetters().length;
  const wrong = wrongStep();
  if (wrong >= 0) return `Step ${wrong + 1} (red) is taken by no path: take it back.`;
  const check = model.stepCheck;
  const followed = check && check.letters === walkLetters() && check.answer.answer === "followed";
  if (walkDone() && followed) return `Solved: every square entered, in ${steps} steps.`;
  if (check && check.answer.answer === "none") return "The puzzle has no path.";
  return steps ? `${steps} steps walked.` : "Drag from the start ◆ over the squares.";
}

function drawPlayMode(explained) {
  const playing = model.mode === "play";
  byId("mode").textContent = playing ? "✎ Edit" : "▶ Play";
  byId("mode").classList.toggle("active", playing);
  byId("trial").hidden = !playing;
  byId("editing").hidden = playing;
  if (!playing) return;
  byId("walk-summary").textContent = walkText();
  byId("explain-text").textContent = explained ? explained.text : "";
  byId("reveal").textContent = model.revealed ? "Hide the path" : "Reveal the path";
}

export function drawPanel(explained) {
  drawVerdict();
  drawPlayMode(explained);
  byId("hints").checked = model.hintsShown;
  byId("hints-summary").textContent = hintsText(model.hints);
  byId("count-summary").textContent = countText(model.count);
  const path = shownPath();
  byId("play").disabled = path === null;
  byId("play").textContent = model.play.running ? "❚❚ Pause" : "▶ Replay";
  byId("path-summary").textContent = pathText(path);
  byId("undo").disabled = !model.undoList.length;
  byId("redo").disabled = !model.redoList.length;
  for (const button of document.querySelectorAll(".tool"))
    button.classList.toggle("active", button.dataset.tool === model.tool);
}

// The size fields show the picture's size.
export function showSize() {
  byId("width").value = model.picture.width;
  byId("height").value = model.picture.height;
}

export function showStatus(text, error) {
  byId("status").textContent = text;
  byId("status").classList.toggle("error", !!error);
}
