/**
 * Orders the answers of requests for the same thing that may finish out of turn: an answer may be
 * applied unless the answer of a later request has been already, which it would put back.
 */
export class LatestAnswer {
  private requested = 0;
  private applied = 0;

  /** The ticket of a new request, later than every earlier one's. */
  ask(): number {
    return ++this.requested;
  }

  /** Whether the answer to `ticket` may be applied; if so, it counts as applied. */
  take(ticket: number): boolean {
    if (ticket < this.applied) return false;
    this.applied = ticket;
    return true;
  }
}
