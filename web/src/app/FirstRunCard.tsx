// The administrator's card of what the map still lacks, each with the command or setting to fix it.
import { useState } from "react";
import { Wrench, X } from "lucide-react";
import { setupSteps } from "../lib/firstRun";
import type { World } from "../lib/types";

export function FirstRunCard({ world }: { world: World }) {
  const steps = setupSteps({ user: world.user, server: world.server, map: world.map, poiCount: world.pois.length });
  // Hidden for this page's life; it comes back on the next visit while something is missing.
  const [hidden, setHidden] = useState(false);
  if (steps.length === 0 || hidden) return null;
  return (
    <section className="first-run" aria-labelledby="first-run-title">
      <div className="first-run-head">
        <Wrench size={15} aria-hidden="true" />
        <h2 id="first-run-title">Finish setting up your map</h2>
        <button type="button" className="icon-button" aria-label="Hide setup steps" onClick={() => setHidden(true)}>
          <X size={15} aria-hidden="true" />
        </button>
      </div>
      <ol>
        {steps.map((step) => (
          <li key={step.piece} className={`first-run-step first-run-${step.piece}`}>
            <strong>{step.title}</strong>
            <pre>
              <code>{step.fix}</code>
            </pre>
            <span className="muted">{step.how}</span>
          </li>
        ))}
      </ol>
    </section>
  );
}
