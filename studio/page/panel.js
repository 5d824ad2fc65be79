// The panel beside the grid and the controls of the bar, drawn from the
// model: the verdict and its reasons, the hints, the number of paths, the
// path to play, the tools, undo and redo, and the status line.
import { model, isCurrent, shownPath } from "./model.js";

const byId = (id) => document.getElementById(id);

const VERDICT = {
  one: ["Exactly one path", "The path is drawn; play it below."],
  several: ["At least two paths", "Two of them drawn (blue, and orange dashed); circles mark where they part."],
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

function drawVerdict() {
  const box = byId("verdict");
  const [answer, word, detail] = verdictWords(model.verdict);
  box.dataset.answer = answer;
  // Busy until the verdict of the picture as it is now has come.
  box.classList.toggle("busy", !isCurrent(model.verdict));
  byId("verdict-word").textContent = word;
  byId("verdict-detail").textContent = detail;
  const list = byId("reasons");
  list.textContent = "";
  const reasons = model.verdict && model.verdict.status === 200 ? model.verdict.answer.reasons : [];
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
  if (!count || count.status !== 200) return "";
  return count.answer.count !== null
    ? "Paths in all: " + count.answer.count
    : "Paths in all: still open (the count ran past its bound).";
}

function pathText(path) {
  if (path === null) return "No path to play.";
  const shown = path.slice(0, 60) + (path.length > 60 ? "…" : "");
  return `A path of ${path.length + 1} squares: ${shown}`;
}

export function drawPanel() {
  drawVerdict();
  byId("hints").checked = model.hintsShown;
  byId("hints-summary").textContent = hintsText(model.hints);
  byId("count-summary").textContent = countText(model.count);
  const path = shownPath();
  byId("play").disabled = path === null;
  byId("play").textContent = model.play.running ? "❚❚ Pause" : "▶ Play";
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
