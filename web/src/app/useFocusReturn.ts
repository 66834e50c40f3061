// Gives the focus back to where it was when a component that held it goes away.
import { useEffect, useRef, useState } from "react";

/**
 * Gives the focus back when this component goes away while it held it (the focus then falls to
 * the page itself): to what had the focus when the component appeared, or, when that element
 * has gone too (a search result whose list closed), to the fallback. Focus the user moved
 * elsewhere meanwhile is left alone, and so is a page that had no focus to begin with.
 */
export function useFocusReturn(fallback?: () => HTMLElement | null): void {
  const [before] = useState(() => document.activeElement);
  const fallbackRef = useRef(fallback);
  fallbackRef.current = fallback;
  useEffect(
    () => () => {
      const lost = document.activeElement === null || document.activeElement === document.body;
      if (!lost || !(before instanceof HTMLElement) || before === document.body) return;
      if (before.isConnected) before.focus({ preventScroll: true });
      else fallbackRef.current?.()?.focus({ preventScroll: true });
    },
    [before],
  );
}
