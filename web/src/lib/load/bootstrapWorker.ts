// Fetches and parses bootstrap documents off the page's main thread: with 60,000 POIs a
// document is 11 MB of JSON, 50-90 ms of parsing in one task of the page.
import { failureMessage } from "../api";
import { documentPieces, type Piece } from "./pieces";

export interface BootstrapAsk {
  id: number;
  url: string;
}

export interface BootstrapPiece {
  id: number;
  piece: Piece;
}

self.onmessage = async (event: MessageEvent<BootstrapAsk>) => {
  const { id, url } = event.data;
  const post = (piece: Piece) => self.postMessage({ id, piece } satisfies BootstrapPiece);
  try {
    const response = await fetch(url, { credentials: "same-origin" });
    if (response.status < 200 || response.status > 299) {
      post({ kind: "failed", message: await failureMessage(response) });
      return;
    }
    for (const piece of documentPieces(await response.json())) post(piece);
  } catch (failure) {
    post({ kind: "failed", message: failure instanceof Error ? failure.message : String(failure) });
  }
};
