// The illustrative terrain shown when no map tiles are configured.
// It is a fixed picture drawn from a seeded generator, so every visit shows the same land;
// nothing is positioned by it.

export const TERRAIN_WIDTH = 1800;
export const TERRAIN_HEIGHT = 1300;

const MODULUS = 2147483647;

/** Park–Miller minimal standard generator: values in (0, 1). */
export function parkMiller(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 16807) % MODULUS;
    return state / MODULUS;
  };
}

const round = (n: number) => Math.round(n * 10) / 10;

export function demoTerrain(): string {
  const random = parkMiller(83);
  const parts: string[] = [];
  const grid = 100;

  parts.push(`<rect width="${TERRAIN_WIDTH}" height="${TERRAIN_HEIGHT}" fill="#29372d"/>`);

  // Scattered trees.
  const trees: string[] = [];
  for (let i = 0; i < 900; i++) {
    const x = round(random() * TERRAIN_WIDTH);
    const y = round(random() * TERRAIN_HEIGHT);
    const r = round(2 + random() * 5);
    const shade = random() < 0.5 ? "#22301f" : "#2f4130";
    trees.push(`<circle cx="${x}" cy="${y}" r="${r}" fill="${shade}"/>`);
  }
  parts.push(`<g opacity="0.85">${trees.join("")}</g>`);

  // River band across the upper right.
  const bank: string[] = [];
  const far: string[] = [];
  for (let x = 700; x <= TERRAIN_WIDTH + 50; x += 50) {
    const t = (x - 700) / (TERRAIN_WIDTH - 700);
    const centre = 330 - t * 240 + (random() - 0.5) * 24;
    const width = 46 + random() * 16;
    bank.push(`${x},${round(centre - width / 2)}`);
    far.unshift(`${x},${round(centre + width / 2)}`);
  }
  parts.push(`<polygon points="${[...bank, ...far].join(" ")}" fill="#3d5560" stroke="#4e6b73" stroke-width="3"/>`);

  // Building blocks inside each grid square, leaving room for the roads.
  const blocks: string[] = [];
  for (let gx = 0; gx < TERRAIN_WIDTH; gx += grid) {
    for (let gy = 0; gy < TERRAIN_HEIGHT; gy += grid) {
      const count = Math.floor(random() * 4);
      for (let b = 0; b < count; b++) {
        const w = round(12 + random() * 22);
        const h = round(10 + random() * 20);
        const x = round(gx + 12 + random() * (grid - 24 - w));
        const y = round(gy + 12 + random() * (grid - 24 - h));
        blocks.push(`<rect x="${x}" y="${y}" width="${w}" height="${h}" fill="#4a4c40" stroke="#5d5f4f"/>`);
      }
    }
  }
  parts.push(`<g>${blocks.join("")}</g>`);

  // Road grid with dashed centre lines.
  const roads: string[] = [];
  for (let x = grid; x < TERRAIN_WIDTH; x += grid) {
    roads.push(`M${x} 0V${TERRAIN_HEIGHT}`);
  }
  for (let y = grid; y < TERRAIN_HEIGHT; y += grid) {
    roads.push(`M0 ${y}H${TERRAIN_WIDTH}`);
  }
  parts.push(`<path d="${roads.join("")}" stroke="#55574b" stroke-width="9" fill="none"/>`);
  parts.push(`<path d="${roads.join("")}" stroke="#8a8461" stroke-width="1" stroke-dasharray="6 8" fill="none"/>`);

  // Highway across the lower half.
  const highway = `M0 ${880}C500 ${830} 1100 ${990} ${TERRAIN_WIDTH} ${920}`;
  parts.push(`<path d="${highway}" stroke="#63604f" stroke-width="22" fill="none"/>`);
  parts.push(`<path d="${highway}" stroke="#b2a574" stroke-width="1.5" stroke-dasharray="14 10" fill="none"/>`);

  // Faint grid over everything.
  const faint: string[] = [];
  for (let x = 0; x <= TERRAIN_WIDTH; x += grid) faint.push(`M${x} 0V${TERRAIN_HEIGHT}`);
  for (let y = 0; y <= TERRAIN_HEIGHT; y += grid) faint.push(`M0 ${y}H${TERRAIN_WIDTH}`);
  parts.push(`<path d="${faint.join("")}" stroke="#dedcc8" stroke-opacity="0.06" stroke-width="1" fill="none"/>`);

  const label = (x: number, y: number, size: number, text: string, extra = "") =>
    `<text x="${x}" y="${y}" font-size="${size}" ${extra}>${text}</text>`;
  parts.push(
    `<g font-family="Arial, sans-serif" font-weight="700" fill="#deded2" fill-opacity="0.55" letter-spacing="4" text-anchor="middle">` +
      label(900, 620, 44, "WEST POINT", 'letter-spacing="10"') +
      label(1380, 210, 22, "OHIO RIVER", 'transform="rotate(-12 1380 210)" fill="#a9c0c4"') +
      label(480, 420, 18, "RESIDENTIAL DISTRICT") +
      label(1240, 760, 18, "COMMERCIAL DISTRICT") +
      `</g>`,
  );

  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${TERRAIN_WIDTH}" height="${TERRAIN_HEIGHT}" ` +
    `viewBox="0 0 ${TERRAIN_WIDTH} ${TERRAIN_HEIGHT}">${parts.join("")}</svg>`
  );
}
