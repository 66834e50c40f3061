// Retrying an assertion until it passes or its time is up, for the browser tests.
/** Retries an assertion until it passes or the time is up; the last failure is reported. */
export async function eventually<T>(check: () => Promise<T> | T, timeoutMs = 10_000, intervalMs = 100): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (failure) {
      if (Date.now() >= deadline) throw failure;
    }
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}
