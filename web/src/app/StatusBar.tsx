// The footer that says how current the feed and the server's data are.
import { feedTroubleText } from "../lib/feedHealth";
import { formatTime } from "../lib/format";
import { statusTexts } from "../lib/shellTexts";
import type { Connection, ServerStatus } from "../lib/types";

export function StatusBar({ server, connection }: { server: ServerStatus; connection: Connection }) {
  const { health, report } = statusTexts(server, formatTime);
  // The feed's trouble comes first: the server's own status is only as current as the feed.
  const trouble = feedTroubleText(connection);
  return (
    <footer className="status-bar">
      <span className={`status-dot${server.online && trouble === null ? "" : " dim"}`} aria-hidden="true" />
      <span className="status-health">{trouble ?? health}</span>
      <span className="status-middle">{report}</span>
      <span className="status-right">SURVIVAL IS A TEAM EFFORT</span>
    </footer>
  );
}
