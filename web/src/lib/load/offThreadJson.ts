import type { ParseAsk, ParsedPiece } from "./parseWorker";
import ParseWorker from "./parseWorker?worker&inline";
import { DocumentAssembly } from "./pieces";

interface Waiting {
  assembly: DocumentAssembly;
  resolve: (document: unknown) => void;
  reject: (failure: Error) => void;
}

let worker: Worker | null = null;
/** Set once a worker has failed to run: the page parses by itself from then on. */
let workerFailed = false;
let lastId = 0;
const waiting = new Map<number, Waiting>();

function startWorker(): Worker {
  const started = new ParseWorker();
  started.onmessage = (event: MessageEvent<ParsedPiece>) => {
    const entry = waiting.get(event.data.id);
    if (entry === undefined) return;
    const outcome = entry.assembly.accept(event.data.piece);
    if (outcome === undefined) return;
    waiting.delete(event.data.id);
    if (outcome instanceof Error) entry.reject(outcome);
    else entry.resolve(outcome.document);
  };
  started.onerror = (event) => {
    workerFailed = true;
    worker = null;
    started.terminate();
    for (const [id, entry] of waiting) {
      waiting.delete(id);
      entry.reject(new Error(event.message || "The page could not read the map server's answer"));
    }
  };
  return started;
}

/**
 * The answer's JSON, parsed by a worker and handed over in pieces, so that a large document holds
 * the main thread for no long task; parsed by the page itself where there are no workers.
 */
export async function jsonOffThread(response: Response): Promise<unknown> {
  if (typeof Worker === "undefined" || workerFailed) return response.json();
  // The bytes are read here, so that the request completes in the page, and moved, not copied.
  const body = await response.arrayBuffer();
  worker ??= startWorker();
  const id = ++lastId;
  const ask: ParseAsk = { id, body };
  return new Promise((resolve, reject) => {
    waiting.set(id, { assembly: new DocumentAssembly(), resolve, reject });
    worker!.postMessage(ask, [body]);
  });
}
