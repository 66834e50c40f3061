// The screen shown until the first world arrives, or why it did not.
import { Compass } from "lucide-react";

export function LoadingScreen({ error, onRetry }: { error: string; onRetry: () => void }) {
  return (
    <main className="loading-screen">
      <Compass className="loading-compass" size={44} aria-hidden="true" />
      <h1 className="loading-title">CINDERVALE</h1>
      {error === "" ? (
        <p className="loading-text" role="status">
          <span className="spinner" aria-hidden="true" />
          Establishing a connection to your world
        </p>
      ) : (
        <div className="loading-failure" role="alert">
          <p className="loading-text">Unable to reach the map server</p>
          <p className="loading-error">{error}</p>
          <button type="button" className="button primary" onClick={onRetry}>
            Retry connection
          </button>
        </div>
      )}
    </main>
  );
}
