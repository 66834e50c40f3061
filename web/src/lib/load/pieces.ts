// A parsed bootstrap document handed from the loading worker to the page in pieces.
// A parsed bootstrap document handed from the loading worker to the page in pieces: structured
// cloning 60,000 POIs in one message would hold the main thread as long as parsing them there.

export const POIS_PER_PIECE = 2000;

export type Piece =
  | { kind: "head"; document: Record<string, unknown> }
  | { kind: "pois"; pois: unknown[] }
  | { kind: "done" }
  | { kind: "failed"; message: string };

/** The document without its POI list, then the POIs a few thousand at a time, then the end. */
export function* documentPieces(document: unknown): Generator<Piece> {
  if (document === null || typeof document !== "object" || Array.isArray(document) || !Array.isArray((document as { pois?: unknown }).pois)) {
    yield { kind: "head", document: document as Record<string, unknown> };
    yield { kind: "done" };
    return;
  }
  const { pois, ...head } = document as { pois: unknown[] };
  yield { kind: "head", document: { ...head, pois: [] } };
  for (let start = 0; start < pois.length; start += POIS_PER_PIECE) yield { kind: "pois", pois: pois.slice(start, start + POIS_PER_PIECE) };
  yield { kind: "done" };
}

/** Puts the pieces of one document together again; gives the document with its last piece. */
export class DocumentAssembly {
  private document: unknown = undefined;
  private readonly pois: unknown[] = [];

  /** The whole document after "done", an Error after "failed", undefined while pieces are due. */
  accept(piece: Piece): { document: unknown } | Error | undefined {
    switch (piece.kind) {
      case "head":
        this.document = piece.document;
        return undefined;
      case "pois":
        for (const poi of piece.pois) this.pois.push(poi);
        return undefined;
      case "failed":
        return new Error(piece.message);
      case "done": {
        const document = this.document as { pois?: unknown } | null;
        if (document !== null && typeof document === "object" && Array.isArray(document.pois)) document.pois = this.pois;
        return { document };
      }
    }
  }
}
