// Large JSON answers parsed by a worker and handed back in pieces.
import type { ParseAsk, ParsedPiece } from "./parseWorker";
import ParseWorker from "./parseWorker?worker&inline";
import { DocumentAssembly } from "./pieces";

interface Waiting {
  body: ArrayBuffer;
  assembly: DocumentAssembly;
  resolve: (document: unknown) => void;
  reject: (failure: unknown) => void;
}

let worker: Worker | null = null;
/** Set once a worker could not be started or has failed: the page parses by itself from then on. */
let workerFailed = false;
let lastId = 0;
const waiting = new Map<number, Waiting>();

const parseHere = (body: ArrayBuffer): unknown => JSON.parse(new TextDecoder().decode(body));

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
  // A worker that fails leaves its answers to the page, which still holds their bytes.
  started.onerror = () => {
    workerFailed = true;
    worker = null;
    started.terminate();
    for (const [id, entry] of waiting) {
      waiting.delete(id);
      try {
        entry.resolve(parseHere(entry.body));
      } catch (failure) {
        entry.reject(failure);
      }
    }
  };
  return started;
}

function usableWorker(): Worker | null {
  if (worker !== null || workerFailed || typeof Worker === "undefined") return worker;
  try {
    worker = startWorker();
  } catch {
    workerFailed = true;
  }
  return worker;
}

/**
 * The answer's JSON, parsed by a worker and handed over in pieces, so that a large document holds
 * the main thread for no long task; parsed by the page itself where no worker can run.
 */
export async function jsonOffThread(response: Response): Promise<unknown> {
  // Read here, so that the request completes in the page; the worker is given a copy.
  const body = await response.arrayBuffer();
  const parser = usableWorker();
  if (parser === null) return parseHere(body);
  const id = ++lastId;
  return new Promise((resolve, reject) => {
    waiting.set(id, { body, assembly: new DocumentAssembly(), resolve, reject });
    parser.postMessage({ id, body } satisfies ParseAsk);
  });
}
