import { useEffect, useRef, useState } from "react";

/**
 * Gives the focus back when this component goes away while it held it (the focus then falls to
 * the page itself): to what had the focus when the component appeared, or to the fallback when
 * that is gone as well. Focus the user moved elsewhere meanwhile is left alone.
 */
export function useFocusReturn(fallback?: () => HTMLElement | null): void {
  const [before] = useState(() => document.activeElement);
  const fallbackRef = useRef(fallback);
  fallbackRef.current = fallback;
  useEffect(
    () => () => {
      if (document.activeElement !== null && document.activeElement !== document.body) return;
      // An element that is gone or hidden by now does not take the focus.
      if (before instanceof HTMLElement) before.focus({ preventScroll: true });
      if (document.activeElement === before) return;
      fallbackRef.current?.()?.focus({ preventScroll: true });
    },
    [before],
  );
}
