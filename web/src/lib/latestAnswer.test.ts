import { describe, expect, it } from "vitest";
import { LatestAnswer } from "./latestAnswer";

describe("LatestAnswer", () => {
  it.each([
    { name: "in turn", answers: [1, 2, 3], taken: [1, 2, 3] },
    { name: "the first after the second", answers: [2, 1], taken: [2] },
    { name: "an old one after the newest", answers: [1, 3, 2], taken: [1, 3] },
    { name: "an older one while a newer is still due", answers: [2, 3], taken: [2, 3] },
  ])("applies answers that come $name unless a later request's came first", ({ answers, taken }) => {
    const latest = new LatestAnswer();
    const tickets = [latest.ask(), latest.ask(), latest.ask()];
    expect(tickets).toEqual([1, 2, 3]);
    expect(answers.filter((ticket) => latest.take(ticket))).toEqual(taken);
  });
});
