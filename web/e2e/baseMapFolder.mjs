// Lays a small rendered base map into a tile folder, as the indexer leaves one.
// Lays a small rendered base map into a tile folder, as the indexer leaves one: square PNG
// tiles at {floor}/{z}/{x}/{y}.png and tiles.json beside them.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

/** @param {Buffer} bytes */
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** @param {string} type @param {Buffer} data */
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/**
 * A 256 × 256 opaque tile of one colour.
 * @param {string} colour "#rrggbb"
 */
export function solidTile(colour) {
  const [r, g, b] = [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16));
  const row = Buffer.alloc(1 + 256 * 3);
  for (let x = 0; x < 256; x++) row.set([r, g, b], 1 + x * 3);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(256, 0);
  header.writeUInt32BE(256, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(Array(256).fill(row)))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

export const GRASS = "#3d5538";
export const WATER = "#2b4a5c";

/**
 * Two build-42 cells side by side on the ground floor, squares 0 to 512 across and 0 to 256
 * down, zooms -2 to 1. The west cell is grass, the east one water; at zoom 1 only the tiles of
 * the west cell's north half were drawn, so the rest of that zoom is blank places.
 * @param {string} folder the tile folder
 */
export function writeBaseMap(folder) {
  const tiles = {
    "0/-2/0/0.png": GRASS,
    "0/-1/0/0.png": GRASS,
    "0/0/0/0.png": GRASS,
    "0/0/1/0.png": WATER,
    "0/1/0/0.png": GRASS,
    "0/1/1/0.png": GRASS,
  };
  for (const [name, colour] of Object.entries(tiles)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), solidTile(colour));
  }
  /** @param {number} x */
  const inputs = (x) => [{ file: `${x}_0.lotheader`, size: 10, mtime: 1 }];
  const manifest = {
    build: 42,
    cellSize: 256,
    floors: [0],
    minZoom: -2,
    maxZoom: 1,
    bounds: { minX: 0, minY: 0, maxX: 512, maxY: 256 },
    legend: [
      { kind: "water", colour: WATER },
      { kind: "grass", colour: GRASS },
      { kind: "road", colour: "#5a5a54" },
    ],
    generator: { name: "wardmere-indexer", version: "e2e" },
    cells: [0, 1].map((x) => ({ x, y: 0, floors: [0], inputs: inputs(x) })),
  };
  fs.writeFileSync(path.join(folder, "tiles.json"), JSON.stringify(manifest));
}
