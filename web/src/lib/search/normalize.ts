// Search texts folded to the letters and digits they are compared by.
/** Lower case, without a leading "base.", keeping only the letters a–z and the digits 0–9. */
export function normalizeSearch(text: string): string {
  let lowered = text.toLowerCase();
  if (lowered.startsWith("base.")) lowered = lowered.slice("base.".length);
  return lowered.replace(/[^a-z0-9]/g, "");
}
