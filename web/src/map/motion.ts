/** Whether the user asked the system for less motion; asked at each move, so a change applies at once. */
export function reducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}
