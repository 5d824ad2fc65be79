// Opening a puzzle file or a text picture, and saving: the file opened goes
// to the server as its bytes, which it reads as a puzzle file with the
// solver's reader or as a text picture with make's rules; the puzzle file,
// the text picture and the SVG picture saved are the server's (make, text
// and show --svg of trazor-pic), asked of it for the picture as drawn; so is
// the print view's. A numbered picture goes with its rules: its text
// picture carries them, and the server refuses it a puzzle file, which
// cannot.
import { ask, fetchFile } from "./api.js";
import { model, pictureRequest, shownPath } from "./model.js";
import { verdictWords } from "./panel.js";

function base64(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// The server's reading of a file: {edit, status, answer} with the framed
// text picture in answer.picture (and a numbered one's rules in
// answer.rules), or null (onFailure told why).
export async function readFile(file, onFailure) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  return ask("read", { bytes: base64(bytes) }, onFailure);
}

function download(name, blob) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// What each save button writes: its file's name and the server's question.
const SAVES = {
  puzzle: ["puzzle.txt", () => fetchFile("make", pictureRequest())],
  picture: ["picture.txt", () => fetchFile("text", pictureRequest())],
  svg: ["puzzle.svg", () => fetchFile("svg", pictureRequest({ path: shownPath(), title: "puzzle" }))],
};

// Saves as puzzle, picture or svg; throws with the server's reason.
export async function save(kind) {
  const [name, ask] = SAVES[kind];
  download(name, await ask());
}

// The print view: the bare puzzle, and its solution when it has exactly one.
export async function fillPrintView() {
  const { width, height } = model.picture;
  const verdict = model.verdict;
  const one = verdict && verdict.status === 200 && verdict.answer.answer === "one";
  const [bare, solved] = await Promise.all([
    fetchFile("svg", pictureRequest({ title: "puzzle" })).then((blob) => blob.text()),
    one ? fetchFile("svg", pictureRequest({ path: verdict.answer.paths[0], title: "solution" }))
      .then((blob) => blob.text()) : null,
  ]);
  document.getElementById("print-title").textContent = `Puzzle, ${width} × ${height}`;
  document.getElementById("print-puzzle").innerHTML = bare;
  const solution = document.getElementById("print-solution");
  if (solved !== null) solution.innerHTML = solved;
  else solution.textContent = `The puzzle has no single solution yet: ${verdictWords(verdict)[1]}.`;
}
