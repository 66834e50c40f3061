// Parses JSON answers off the page's main thread: a world of 60,000 POIs is 11 MB of JSON, a parse of 50-90 ms in one task of the page.
import { documentPieces, type Piece } from "./pieces";

export interface ParseAsk {
  id: number;
  body: ArrayBuffer;
}

export interface ParsedPiece {
  id: number;
  piece: Piece;
}

self.onmessage = async (event: MessageEvent<ParseAsk>) => {
  const { id, body } = event.data;
  const post = (piece: Piece) => self.postMessage({ id, piece } satisfies ParsedPiece);
  try {
    for (const piece of documentPieces(JSON.parse(new TextDecoder().decode(body)))) post(piece);
  } catch (failure) {
    post({ kind: "failed", message: failure instanceof Error ? failure.message : String(failure) });
  }
};
