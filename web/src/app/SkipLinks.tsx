// The page's first tab stops, seen only when focused: past the top bar to the search or the explorer.

interface SkipLinksProps {
  search: () => HTMLElement | null;
  /** Shows the explorer where it is folded away (small screens), before its content takes the focus. */
  showExplorer: () => void;
}

export function SkipLinks({ search, showExplorer }: SkipLinksProps) {
  const skipTo = (target: () => HTMLElement | null, show = () => {}) => (event: React.MouseEvent) => {
    event.preventDefault();
    show();
    // After the render that shows the target.
    requestAnimationFrame(() => target()?.focus());
  };
  return (
    <nav className="skip-links" aria-label="Skip links">
      <a className="skip-link" href="#map-search" onClick={skipTo(search)}>
        Skip to search
      </a>
      <a className="skip-link" href="#explorer-content" onClick={skipTo(() => document.getElementById("explorer-content"), showExplorer)}>
        Skip to explorer
      </a>
    </nav>
  );
}
