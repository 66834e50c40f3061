// Texts the page shows for coordinates, durations, times and initials.
/** "12,000 / 6,800 / 0": x and y rounded and grouped the browser's way, z as it is. */
export function formatCoordinates(p: { x: number; y: number; z: number }, locale?: string): string {
  const group = new Intl.NumberFormat(locale, { maximumFractionDigits: 0 });
  return `${group.format(Math.round(p.x))} / ${group.format(Math.round(p.y))} / ${p.z}`;
}

/** "2h 5m" since the session started; "—" when the start cannot be read. */
export function sessionDuration(sessionStart: string | undefined, now: number): string {
  const start = sessionStart ? Date.parse(sessionStart) : NaN;
  if (!Number.isFinite(start)) return "—";
  const minutes = Math.max(0, Math.floor((now - start) / 60_000));
  return `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

export function formatDateTime(timestamp: string): string {
  const time = Date.parse(timestamp);
  return Number.isFinite(time) ? new Date(time).toLocaleString() : timestamp;
}

export function formatTime(timestamp: string): string {
  const time = Date.parse(timestamp);
  return Number.isFinite(time) ? new Date(time).toLocaleTimeString() : timestamp;
}

/** Makes data text safe to place in markup that the map component writes as HTML. */
export function escapeHtml(text: unknown): string {
  return String(text ?? "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

/** The first two characters of a name, whole characters even outside the basic plane. */
export function initials(name: string): string {
  return Array.from(name).slice(0, 2).join("");
}
