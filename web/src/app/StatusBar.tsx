import { formatTime } from "../lib/format";
import { statusTexts } from "../lib/shellTexts";
import type { ServerStatus } from "../lib/types";

export function StatusBar({ server }: { server: ServerStatus }) {
  const { health, report } = statusTexts(server, formatTime);
  return (
    <footer className="status-bar">
      <span className={`status-dot${server.online ? "" : " dim"}`} aria-hidden="true" />
      <span className="status-health">{health}</span>
      <span className="status-middle">{report}</span>
      <span className="status-right">SURVIVAL IS A TEAM EFFORT</span>
    </footer>
  );
}
