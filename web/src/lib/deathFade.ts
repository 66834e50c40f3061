// How strongly a death is drawn as it ages.

/** A death fades from full strength to 0.3 over its first day. */
export function deathOpacity(timestamp: string, now: number): number {
  const age = now - Date.parse(timestamp);
  if (!Number.isFinite(age)) return 1;
  return Math.max(0.3, Math.min(1, 1 - (age / 86_400_000) * 0.7));
}
