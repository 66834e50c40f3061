// Tests of a bootstrap document handed over in pieces and put together again.
import { describe, expect, it } from "vitest";
import { DocumentAssembly, POIS_PER_PIECE, documentPieces, type Piece } from "./pieces";

/** Hands every piece to a new assembly, as the page does, after a structured clone each. */
function reassemble(pieces: Iterable<Piece>) {
  const assembly = new DocumentAssembly();
  let outcome: ReturnType<DocumentAssembly["accept"]>;
  for (const piece of pieces) {
    expect(outcome).toBeUndefined();
    outcome = assembly.accept(structuredClone(piece));
  }
  return outcome;
}

describe("bootstrap documents in pieces", () => {
  const pois = Array.from({ length: 2 * POIS_PER_PIECE + 1 }, (_, i) => ({ id: `p${i}`, x: i, rooms: ["kitchen"] }));
  const document = { server: { name: "S" }, map: { centerX: 1 }, pois, lootTables: { k: [0] }, lootEntries: [{ item: "Base.Axe" }] };

  it("sends the POIs a few thousand at a time and puts the document together again in order", () => {
    const pieces = [...documentPieces(document)];
    expect(pieces.map((piece) => (piece.kind === "pois" ? piece.pois.length : piece.kind))).toEqual(["head", POIS_PER_PIECE, POIS_PER_PIECE, 1, "done"]);
    expect(reassemble(pieces)).toEqual({ document });
  });

  it.each([
    ["without POIs", { server: {}, map: {} }],
    ["with an empty POI list", { server: {}, map: {}, pois: [] }],
    ["whose POIs are no list", { server: {}, map: {}, pois: "none" }],
    ["that is no object", null],
    ["that is a list", [1, 2]],
  ])("passes a document %s on as it came", (_, sent) => {
    expect(reassemble(documentPieces(sent))).toEqual({ document: sent });
  });

  it("ends with the failure's text", () => {
    expect(reassemble([{ kind: "head", document: {} }, { kind: "failed", message: "Request failed (502)" }])).toEqual(new Error("Request failed (502)"));
  });
});
