import { describe, expect, it } from "vitest";
import { FeedLoads, OPENING_WAIT_MS } from "./feedLoads";
import { recordedTimers } from "./recordedTimers";

type Step = "start" | "wait passes" | "feed opens" | "feed closes" | "stop";

function harness() {
  const { timers, setTimer, clearTimer } = recordedTimers();
  let loads = 0;
  const feedLoads = new FeedLoads({ load: () => loads++, setTimer, clearTimer });
  const pending = () => timers.filter((t) => !t.cancelled);
  const take = (step: Step) => {
    switch (step) {
      case "start":
        return feedLoads.start();
      case "wait passes": {
        const [timer] = pending();
        expect(timer?.ms).toBe(OPENING_WAIT_MS);
        timer.cancelled = true;
        return timer.run();
      }
      case "feed opens":
        return feedLoads.feedOpened();
      case "feed closes":
        return feedLoads.feedClosed();
      case "stop":
        return feedLoads.stop();
    }
  };
  return { take, loads: () => loads, pending };
}

describe("FeedLoads", () => {
  it.each<{ name: string; steps: Step[]; loadsAfter: number[] }>([
    { name: "a feed that opens in time loads the world once, on its open", steps: ["start", "feed opens"], loadsAfter: [0, 1] },
    { name: "a feed slower than the wait loads again on its open", steps: ["start", "wait passes", "feed opens"], loadsAfter: [0, 1, 2] },
    { name: "a feed that fails before opening loads at once, and again on its open", steps: ["start", "feed closes", "feed opens"], loadsAfter: [0, 1, 2] },
    { name: "a close after the wait's load adds none", steps: ["start", "wait passes", "feed closes", "feed opens"], loadsAfter: [0, 1, 1, 2] },
    { name: "every reopen loads", steps: ["start", "feed opens", "feed closes", "feed opens", "feed closes", "feed opens"], loadsAfter: [0, 1, 1, 2, 2, 3] },
    { name: "a page gone before the feed opens loads nothing", steps: ["start", "stop"], loadsAfter: [0, 0] },
    { name: "a page started again waits again", steps: ["start", "stop", "start", "feed opens"], loadsAfter: [0, 0, 0, 1] },
  ])("$name", ({ steps, loadsAfter }) => {
    const h = harness();
    const seen = steps.map((step) => {
      h.take(step);
      return h.loads();
    });
    expect(seen).toEqual(loadsAfter);
    expect(h.pending()).toEqual([]);
  });

  it("starting twice keeps one wait", () => {
    const h = harness();
    h.take("start");
    h.take("start");
    expect(h.pending()).toHaveLength(1);
  });
});
