import { apiRequest } from "../api";
import type { BootstrapAsk, BootstrapPiece } from "./bootstrapWorker";
import BootstrapWorker from "./bootstrapWorker?worker&inline";
import { DocumentAssembly } from "./pieces";

interface Waiting {
  path: string;
  assembly: DocumentAssembly;
  resolve: (document: unknown) => void;
  reject: (failure: Error) => void;
}

let worker: Worker | null = null;
let lastId = 0;
const waiting = new Map<number, Waiting>();

function startWorker(): Worker {
  const started = new BootstrapWorker();
  started.onmessage = (event: MessageEvent<BootstrapPiece>) => {
    const entry = waiting.get(event.data.id);
    if (entry === undefined) return;
    const outcome = entry.assembly.accept(event.data.piece);
    if (outcome === undefined) return;
    waiting.delete(event.data.id);
    if (outcome instanceof Error) entry.reject(outcome);
    else entry.resolve(outcome.document);
  };
  // A worker that cannot run leaves the requests to the page itself.
  started.onerror = () => {
    worker = null;
    started.terminate();
    for (const [id, entry] of waiting) {
      waiting.delete(id);
      apiRequest(entry.path).then(entry.resolve, entry.reject);
    }
  };
  return started;
}

/**
 * A GET of the API whose answer is fetched and parsed by a worker and handed over in pieces, so
 * that a large document holds the main thread for no long task; the same answer and failure
 * texts as `apiRequest`, which it falls back to where there are no workers.
 */
export function offThreadRequest(path: string): Promise<unknown> {
  if (typeof Worker === "undefined") return apiRequest(path);
  worker ??= startWorker();
  const id = ++lastId;
  const ask: BootstrapAsk = { id, url: new URL(`/api/v1${path}`, window.location.href).href };
  return new Promise((resolve, reject) => {
    waiting.set(id, { path, assembly: new DocumentAssembly(), resolve, reject });
    worker!.postMessage(ask);
  });
}
