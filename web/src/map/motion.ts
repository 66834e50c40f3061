// How markers move: the user's motion preference, the pace of the snapshots and a glide from one reported position to the next in map coordinates.

/** Whether the user asked the system for less motion; asked at each move, so a change applies at once. */
export function reducedMotion(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

const FIRST_INTERVAL_MS = 500;
const SHORTEST_MS = 50;
const LONGEST_MS = 5000;

/**
 * The time between snapshots, learnt from their arrivals, so that a glide lasts until the next
 * position is due: the marker keeps moving and trails the data by one interval at most. Gaps
 * outside 50 ms to 5 s (a burst after a stall, a pause of the game) leave it as it was.
 */
export class SnapshotPace {
  private last: number | null = null;
  private learnt = false;
  interval = FIRST_INTERVAL_MS;

  note(now: number): void {
    if (this.last !== null) {
      const gap = now - this.last;
      if (gap >= SHORTEST_MS && gap <= LONGEST_MS) {
        this.interval = this.learnt ? this.interval * 0.7 + gap * 0.3 : gap;
        this.learnt = true;
      }
    }
    this.last = now;
  }
}

/** A straight move at an even speed from one map position to another. */
export interface Glide {
  fromLat: number;
  fromLng: number;
  toLat: number;
  toLng: number;
  start: number;
  duration: number;
}

export const resting = (lat: number, lng: number): Glide => ({ fromLat: lat, fromLng: lng, toLat: lat, toLng: lng, start: 0, duration: 0 });

/** The position along the glide at a time; the end once it is over. */
export function glideAt(glide: Glide, now: number): { lat: number; lng: number } {
  const t = glide.duration <= 0 ? 1 : Math.min(1, Math.max(0, (now - glide.start) / glide.duration));
  return { lat: glide.fromLat + (glide.toLat - glide.fromLat) * t, lng: glide.fromLng + (glide.toLng - glide.fromLng) * t };
}

export const gliding = (glide: Glide, now: number): boolean => glide.duration > 0 && now < glide.start + glide.duration;

/**
 * A glide to a new target from wherever the marker is now, so that a position arriving early or
 * late bends the path instead of making the marker jump. No duration: straight to the target.
 */
export function retarget(glide: Glide, lat: number, lng: number, now: number, duration: number): Glide {
  if (glide.toLat === lat && glide.toLng === lng) return glide;
  if (duration <= 0) return resting(lat, lng);
  const from = glideAt(glide, now);
  return { fromLat: from.lat, fromLng: from.lng, toLat: lat, toLng: lng, start: now, duration };
}
