// Opening a puzzle file or a text picture, and saving: the puzzle file, the
// text picture and the SVG picture are the server's (make, text and show
// --svg of trazor-pic), asked of it for the picture as drawn; so is the
// print view's.
import { fetchFile } from "./api.js";
import { model, pictureText, shownPath } from "./model.js";
import { verdictWords } from "./panel.js";

// A puzzle file (Shift-JIS: every square two bytes, 0x81 and its own) as a
// text picture for the server to read; any other file is taken as a text
// picture already.
export function fileAsPicture(bytes) {
  if (!bytes.includes(0x81)) return new TextDecoder().decode(bytes);
  const names = { 0x40: ".", 0x9f: "S" };
  let text = "";
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] === 0x81 && i + 1 < bytes.length) text += names[bytes[++i]] || "#";
    else if (bytes[i] === 0x0a) text += "\n";
  }
  return text;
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
  puzzle: ["puzzle.txt", () => fetchFile("make", { picture: pictureText() })],
  picture: ["picture.txt", () => fetchFile("text", { picture: pictureText() })],
  svg: ["puzzle.svg", () => fetchFile("svg", { picture: pictureText(), path: shownPath(), title: "puzzle" })],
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
  const picture = pictureText();
  const [bare, solved] = await Promise.all([
    fetchFile("svg", { picture, title: "puzzle" }).then((blob) => blob.text()),
    one ? fetchFile("svg", { picture, path: verdict.answer.paths[0], title: "solution" }).then((blob) => blob.text()) : null,
  ]);
  document.getElementById("print-title").textContent = `Puzzle, ${width} × ${height}`;
  document.getElementById("print-puzzle").innerHTML = bare;
  const solution = document.getElementById("print-solution");
  if (solved !== null) solution.innerHTML = solved;
  else solution.textContent = `The puzzle has no single solution yet: ${verdictWords(verdict)[1]}.`;
}
