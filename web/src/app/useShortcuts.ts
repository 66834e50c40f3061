// The page's keys: Escape closes what is open; "/" and Ctrl+K (Cmd+K) go to the search.
import { useEffect, useRef } from "react";

const nonTextInputs = new Set(["checkbox", "radio", "button", "submit", "reset", "range", "color", "file", "image"]);

/** Whether keys typed into this element are text (so shortcuts must leave them alone). */
function takesText(target: EventTarget | null): boolean {
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return !nonTextInputs.has(target.type);
  return target instanceof HTMLElement && target.isContentEditable;
}

export function useShortcuts(actions: { onEscape: () => void; onSearch: () => void }) {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        latest.current.onEscape();
        return;
      }
      const shortcut = event.key === "/" || ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "k");
      if (shortcut && !takesText(event.target)) {
        event.preventDefault();
        latest.current.onSearch();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
