import { formatTime } from "../lib/format";
import type { ServerStatus } from "../lib/types";

export function StatusBar({ server }: { server: ServerStatus }) {
  const health = server.demo
    ? "Demo intelligence feed"
    : server.online
      ? "World connection healthy"
      : server.lastIngest
        ? "World feed delayed"
        : "Waiting for world feed";
  const report = server.demo
    ? "Sample positions & loot · connect your server for live intelligence"
    : server.lastIngest
      ? `Last report ${formatTime(server.lastIngest)}`
      : "Waiting for first server report";
  return (
    <footer className="status-bar">
      <span className={`status-dot${server.online ? "" : " dim"}`} aria-hidden="true" />
      <span>{health}</span>
      <span className="status-middle">{report}</span>
      <span className="status-right">SURVIVAL IS A TEAM EFFORT</span>
    </footer>
  );
}
