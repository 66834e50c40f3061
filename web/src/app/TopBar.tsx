import { forwardRef } from "react";
import { Antenna, Compass, LogIn, LogOut, Search, X } from "lucide-react";
import { accountBadge } from "../lib/account";
import { playerCountLine } from "../lib/shellTexts";
import type { Connection, World } from "../lib/types";

interface TopBarProps {
  world: World;
  connection: Connection;
  searchText: string;
  onSearchText: (text: string) => void;
  onSearchFocus: () => void;
  /** What the search finds, shown under the box while it is open. */
  searchList?: React.ReactNode;
  onAccount: () => void;
}

export const TopBar = forwardRef<HTMLInputElement, TopBarProps>(function TopBar(props, searchRef) {
  const { server, user } = props.world;
  const badge = user === null ? null : accountBadge(user);
  return (
    <header className="top-bar">
      <a className="brand" href="/" aria-label="Cindervale home">
        <Compass size={26} aria-hidden="true" />
        <span>
          <span className="brand-name">
            CINDERVALE<span className="accent">.</span>
          </span>
          <span className="brand-sub">PROJECT ZOMBOID · LIVE ATLAS</span>
        </span>
      </a>
      <div className="server-heading">
        <span className={`status-dot${server.online ? "" : " dim"}`} aria-hidden="true" />
        <span>
          <span className="server-name">{server.name}</span>
          <span className="server-sub">
            {playerCountLine(server)}
          </span>
        </span>
      </div>
      <div className="search-box">
        <Search size={15} aria-hidden="true" />
        <input
          ref={searchRef}
          type="search"
          value={props.searchText}
          placeholder="Search places, survivors, loot…"
          aria-label="Search map"
          onChange={(event) => props.onSearchText(event.target.value)}
          onFocus={props.onSearchFocus}
        />
        {props.searchText === "" ? (
          <kbd className="key-hint">/</kbd>
        ) : (
          <button type="button" className="icon-button" aria-label="Clear search" onClick={() => props.onSearchText("")}>
            <X size={14} aria-hidden="true" />
          </button>
        )}
        {props.searchList}
      </div>
      <div className={`connection ${props.connection === "connected" ? "live" : "down"}`}>
        <Antenna size={15} aria-hidden="true" />
        <span className="connection-text">{props.connection === "connected" ? "LIVE LINK" : "RECONNECTING"}</span>
      </div>
      <button type="button" className="account-button" onClick={props.onAccount}>
        {badge === null ? (
          <>
            <LogIn size={15} aria-hidden="true" />
            <span>Enter team code</span>
          </>
        ) : (
          <>
            <span className="avatar">{badge.avatar}</span>
            <span className="account-name">{badge.name}</span>
            <LogOut size={15} aria-hidden="true" />
          </>
        )}
      </button>
    </header>
  );
});
