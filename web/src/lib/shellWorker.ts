// Registers the service worker that keeps the page's shell for a reload while the server is down.

export function keepShellOffline(): void {
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  window.addEventListener("load", () => {
    // Without it the page still works; it only loses the offline reload.
    navigator.serviceWorker.register("/sw.js").catch(() => {});
  });
}
