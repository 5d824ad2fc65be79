// The requests to the studio's server, the only server the page speaks to.
// A question goes with the page's session word, so that the server stops the
// one it replaces; a newer question of the same kind aborts the one under
// way in the browser too.
import { model } from "./model.js";

const session = Math.random().toString(36).slice(2, 12);
const underWay = {}; // question -> the AbortController of the one asked last

function post(question, body, signal) {
  return fetch("/api/" + question, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ ...body, session: session + ":" + question }),
    signal,
  });
}

// Asks a question about the picture: {edit, status, answer} of the edit it
// was asked for, or null when a newer question or edit has made it stale (or
// the server did not answer: onFailure is told why).
export async function ask(question, body, onFailure) {
  if (underWay[question]) underWay[question].abort();
  const control = new AbortController();
  underWay[question] = control;
  const edit = model.edit;
  try {
    const reply = await post(question, body, control.signal);
    const answer = await reply.json();
    if (edit !== model.edit || control.signal.aborted) return null;
    return { edit, status: reply.status, answer };
  } catch (error) {
    if (error.name !== "AbortError" && onFailure) onFailure(error.message);
    return null;
  } finally {
    if (underWay[question] === control) delete underWay[question];
  }
}

// A file the server writes (make's bytes, the text picture, the SVG): a Blob,
// or throws an Error with the server's reason.
export async function fetchFile(question, body) {
  const reply = await post(question, body);
  if (reply.ok) return reply.blob();
  const fault = await reply.json().catch(() => ({}));
  throw new Error(fault.error || `${question} answered ${reply.status}`);
}
