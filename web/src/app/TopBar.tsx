// The page's top bar: the heading, the search box and the account button.
import { forwardRef, useImperativeHandle, useRef } from "react";
import { Antenna, Compass, LogIn, LogOut, Search, X } from "lucide-react";
import { accountBadge } from "../lib/account";
import { indicatorText } from "../lib/feedHealth";
import { playerCountLine } from "../lib/shellTexts";
import type { Connection, World } from "../lib/types";
import { walkSearchList } from "./search/walkList";

interface TopBarProps {
  world: World;
  connection: Connection;
  searchText: string;
  onSearchText: (text: string) => void;
  /** Shows the search list: a click in the box, or the down arrow in it. */
  onSearchOpen: () => void;
  /** What the search finds, shown under the box while it is open. */
  searchList?: React.ReactNode;
  onAccount: () => void;
}

export const TopBar = forwardRef<HTMLInputElement, TopBarProps>(function TopBar(props, searchRef) {
  const { server, user } = props.world;
  const badge = user === null ? null : accountBadge(user);
  const input = useRef<HTMLInputElement>(null);
  useImperativeHandle(searchRef, () => input.current!, []);
  return (
    <header className="top-bar">
      {/*
        The page's heading. A link's name must hold the text it shows: the link shows the name
        alone, and the subtitle stands beside it, laid out beneath the name.
      */}
      <h1 className="brand">
        <a className="brand-link" href="/" aria-label="Cindervale home">
          <Compass size={26} aria-hidden="true" />
          <span className="brand-name">
            CINDERVALE<span className="accent">.</span>
          </span>
        </a>
        <span className="brand-sub">PROJECT ZOMBOID · LIVE ATLAS</span>
      </h1>
      <div className="server-heading">
        <span className={`status-dot${server.online ? "" : " dim"}`} aria-hidden="true" />
        <span>
          <span className="server-name">{server.name}</span>
          <span className="server-sub">
            {playerCountLine(server)}
          </span>
        </span>
      </div>
      <div
        className="search-box"
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" && event.target === input.current) props.onSearchOpen();
          walkSearchList(event, input.current);
        }}
      >
        <Search size={15} aria-hidden="true" />
        <input
          ref={input}
          id="map-search"
          type="search"
          value={props.searchText}
          placeholder="Search places, survivors, loot…"
          aria-label="Search map"
          onChange={(event) => props.onSearchText(event.target.value)}
          // Not on focus: the focus comes back here when a panel or the list closes, and must not reopen it.
          onClick={props.onSearchOpen}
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
      <div className={`connection ${props.connection.state === "live" ? "live" : "down"}`}>
        <Antenna size={15} aria-hidden="true" />
        <span className="connection-text">{indicatorText(props.connection)}</span>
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
