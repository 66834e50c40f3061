// The page's shell: the world, the selection and the view's state, wired to the map, the panels and the dialogs.
import { useCallback, useMemo, useRef, useState } from "react";
import type L from "leaflet";
import { Check, Menu } from "lucide-react";
import { shareAddress } from "../lib/address";
import { apiRequest } from "../lib/api";
import { mapToWorld } from "../lib/coords";
import { addMarker, fetchPlayerHistory, removeMarker, signInAsAdmin, signInWithCode, signOut } from "../lib/endpoints";
import { zoomLimits } from "../lib/zoom";
import { CATEGORY_NAMES } from "../lib/places";
import { factionsHiddenFrom } from "../lib/details";
import { currentSelection } from "../lib/selection";
import type { HistoryPoint, Marker, Player, POI, Position, Selectable, Selection, SelectionKind } from "../lib/types";
import { MapView, type Focus, type Layers, type MapViewReport } from "../map/MapView";
import { DetailPanel } from "./DetailPanel";
import { MarkerDialog, SignInDialog, type MarkerValues, type SignInValues } from "./Dialogs";
import { Explorer, type ExplorerTab } from "./Explorer";
import { FirstRunCard } from "./FirstRunCard";
import { LoadingScreen } from "./LoadingScreen";
import { SkipLinks } from "./SkipLinks";
import { BottomLine, CompassRose, FollowBanner, MapTools, WaypointBanner, WorldPills } from "./MapStage";
import { StatusBar } from "./StatusBar";
import { TopBar } from "./TopBar";
import { errorMessage, useWorld } from "./useWorld";
import { ExploreTab } from "./search/ExploreTab";
import { LootSection } from "./search/LootSection";
import { SearchList } from "./search/SearchList";
import { useLocationSearch } from "./search/useLocationSearch";
import { useDialogs } from "./useDialogs";
import { useShortcuts } from "./useShortcuts";
import { useToast } from "./useToast";
import { useOpeningAddress, useViewAddress } from "./useViewAddress";
import { visibleMapCentre } from "./visibleMapCentre";

const allLayers: Layers = { players: true, safehouses: true, deaths: true, markers: true, towns: true, buildingNames: true };

const positionOf = (item: { x: number; y: number; z: number }): Position => ({ x: item.x, y: item.y, z: item.z });

export function App() {
  const initial = useOpeningAddress();
  const [selection, setSelection] = useState<Selection | null>(null);
  const [followed, setFollowed] = useState<string | null>(null);
  const [trail, setTrail] = useState<HistoryPoint[]>([]);
  const forgetViewer = useCallback(() => {
    setSelection(null);
    setFollowed(null);
    setTrail([]);
  }, []);
  const { world, error, connection, reload, refresh, reopen } = useWorld(forgetViewer);

  const [floor, setFloor] = useState(initial.floor);
  const [categories, setCategories] = useState<string[]>(initial.categories);
  const categorySet = useMemo(() => new Set(categories), [categories]);
  const [layers, setLayers] = useState<Layers>(allLayers);
  const [focus, setFocus] = useState<Focus | null>(null);
  const [waypoint, setWaypoint] = useState<Position | null>(null);
  const [pointer, setPointer] = useState<Position>({ x: 12000, y: 6800, z: 0 });
  const [view, setView] = useState<MapViewReport | null>(null);
  const [searchText, setSearchText] = useState("");
  const [searchOpen, setSearchOpen] = useState(false);
  const [explorerOpen, setExplorerOpen] = useState(true);
  const [explorerTab, setExplorerTab] = useState<ExplorerTab>("explore");
  const dialogs = useDialogs();
  const [toast, showToast] = useToast();
  const leafletMap = useRef<L.Map | null>(null);
  const searchBox = useRef<HTMLInputElement>(null);

  // Location search: the runner, its ordering and what the map draws while it is on.
  const search = useLocationSearch({
    world,
    text: searchText,
    view,
    selectedPlayer: selection?.kind === "player" ? selection.data.id : null,
    followed,
  });
  const exploreResults = useRef<HTMLHeadingElement>(null);
  const toggleCategory = useCallback(
    (category: string) => setCategories((current) => (current.includes(category) ? current.filter((c) => c !== category) : [...current, category])),
    [],
  );
  const openExplore = () => {
    setExplorerOpen(true);
    setExplorerTab("explore");
    setSelection(null);
  };
  // A loot chip looks for other places with that item.
  const findItem = (name: string) => {
    setSearchText(name);
    setSearchOpen(true);
    openExplore();
    setCategories([...CATEGORY_NAMES]);
    searchBox.current?.focus();
  };
  const viewAllResults = () => {
    openExplore();
    setSearchOpen(false);
    requestAnimationFrame(() => exploreResults.current?.scrollIntoView({ block: "start" }));
  };
  const goTo = (position: Position) => {
    setFocus(position);
    setFloor(position.z);
    setSearchOpen(false);
  };
  // End of the location search wiring.

  // A chosen POI's category is drawn, so that the map shows what the panel is about.
  const choose = useCallback((kind: SelectionKind, item: Selectable) => {
    setSelection({ kind, data: item });
    if (kind === "poi") {
      const category = (item as POI).category;
      setCategories((current) => (current.includes(category) ? current : [...current, category]));
    }
  }, []);
  const select = useCallback(
    (kind: SelectionKind, item: Selectable) => {
      choose(kind, item);
      const position = positionOf(item);
      setFocus(position);
      setFloor(position.z);
      setSearchOpen(false);
    },
    [choose],
  );
  // An addressed item flies into view only when the address gave no position to open at.
  const restore = useCallback((found: Selection, fly: boolean) => (fly ? select : choose)(found.kind, found.data), [select, choose]);
  const onReady = useViewAddress({ opening: initial, world, floor, categories, view, map: leafletMap, selection, restore });

  useShortcuts({
    onEscape: () => {
      setSelection(null);
      dialogs.close();
      setSearchOpen(false);
    },
    onSearch: () => {
      searchBox.current?.focus();
      setSearchOpen(true);
    },
  });

  const onMapReady = useCallback(
    (map: L.Map | null) => {
      leafletMap.current = map;
      onReady(map);
    },
    [onReady],
  );

  if (world === null) return <LoadingScreen error={error} onRetry={() => void reload()} />;

  const signedIn = world.user !== null;
  const admin = world.user?.role === "admin";
  const selected = currentSelection(world, selection);
  const followedPlayer = followed === null ? undefined : world.players.find((p) => p.id === followed);

  const onAccount = async () => {
    if (!signedIn) {
      dialogs.show("login");
      return;
    }
    forgetViewer();
    try {
      await signOut(apiRequest);
      await reopen();
    } catch (failure) {
      showToast(errorMessage(failure));
    }
  };

  const signIn = (values: SignInValues) =>
    dialogs.submit(async () => {
      if (values.mode === "team") await signInWithCode(apiRequest, values.code, values.remember);
      else await signInAsAdmin(apiRequest, values.username, values.password);
      await reopen();
    });

  const createMarker = (values: MarkerValues) =>
    dialogs.submit(async () => {
      await addMarker(apiRequest, { ...values, z: floor });
      await refresh(["markers"]);
      showToast("Marker added to your map");
    });

  const deleteMarker = async (marker: Marker) => {
    try {
      await removeMarker(apiRequest, marker.id);
      setSelection(null);
      await refresh(["markers"]);
    } catch (failure) {
      showToast(errorMessage(failure));
    }
  };

  const copy = async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
      showToast("Copied to clipboard");
    } catch {
      showToast(`Clipboard unavailable. ${text}`);
    }
  };

  const toggleTrail = async (player: Player) => {
    if (trail.length > 0) {
      setTrail([]);
      return;
    }
    try {
      const points = await fetchPlayerHistory(apiRequest, player.id);
      setTrail(Array.isArray(points) ? points : []);
      showToast(Array.isArray(points) && points.length > 0 ? "Recent trail shown on the map" : "No position history recorded yet");
    } catch (failure) {
      showToast(errorMessage(failure));
    }
  };

  const markerPosition = () => {
    const map = leafletMap.current;
    return map === null ? pointer : mapToWorld(visibleMapCentre(map), world.map, floor);
  };

  const openMarkerDialog = () => dialogs.show(signedIn ? "marker" : "login");

  // On phones the explorer is an overlay that a detail panel replaces: reaching it closes the panel.
  const showExplorer = () => {
    setExplorerOpen(true);
    if (window.matchMedia("(max-width: 640px)").matches) setSelection(null);
  };

  const resetView = () => {
    setFollowed(null);
    setFocus({ x: world.map.centerX, y: world.map.centerY, z: 0, zoom: zoomLimits(world.map).defaultZoom });
    setFloor(0);
  };

  return (
    <div className={`app${selected !== null ? " has-detail" : ""}${explorerOpen ? " explorer-open" : ""}`}>
      <SkipLinks search={() => searchBox.current} showExplorer={showExplorer} />
      <TopBar
        ref={searchBox}
        world={world}
        connection={connection}
        searchText={searchText}
        onSearchText={(text) => {
          setSearchText(text);
          setSearchOpen(true);
        }}
        onSearchOpen={() => setSearchOpen(true)}
        searchList={
          searchOpen && searchText !== "" ? (
            <SearchList
              text={searchText}
              search={search}
              players={world.players}
              onGoTo={goTo}
              onSelectPlayer={(player) => select("player", player)}
              onSelectPoi={(poi) => select("poi", poi)}
              onViewAll={viewAllResults}
            />
          ) : null
        }
        onAccount={() => void onAccount()}
      />
      {error !== "" && (
        <div className="error-banner" role="alert">
          <span>{error}</span>
          <button type="button" className="button" onClick={() => void reload()}>
            Retry
          </button>
        </div>
      )}
      <main className="stage">
        <MapView
          world={world}
          floor={floor}
          categories={categorySet}
          layers={layers}
          searchText={search.completed?.text ?? ""}
          matched={search.matched}
          focus={focus}
          followed={followed}
          waypoint={waypoint}
          trail={trail}
          selected={selected}
          onSelect={select}
          onPointer={setPointer}
          onView={setView}
          onReady={onMapReady}
        />
        <div className="map-decor" aria-hidden="true" />
        <div className="vignette" aria-hidden="true" />
        <WorldPills world={world} />
        <button
          type="button"
          className="tool explorer-toggle"
          aria-label="Toggle explorer"
          aria-expanded={explorerOpen}
          onClick={() => setExplorerOpen((open) => !open)}
        >
          <Menu size={16} aria-hidden="true" />
        </button>
        {/* Always there on wide screens; on small ones the toggle and its close button show and hide it. */}
        <Explorer
          world={world}
          tab={explorerTab}
          onTab={setExplorerTab}
          onClose={() => setExplorerOpen(false)}
          searchText={searchText}
          categories={categorySet}
          onToggleCategory={toggleCategory}
          layers={layers}
          onToggleLayer={(layer) => setLayers((current) => ({ ...current, [layer]: !current[layer] }))}
          onSelectPlayer={(player) => select("player", player)}
          explore={
            <ExploreTab
              ref={exploreResults}
              pois={world.pois}
              search={search}
              categories={categorySet}
              onToggleCategory={toggleCategory}
              onAllCategories={(all) => setCategories(all ? [...CATEGORY_NAMES] : [])}
              onOpenLayers={() => setExplorerTab("layers")}
              selectedPoi={selection?.kind === "poi" ? selection.data.id : null}
              onSelectPoi={(poi) => select("poi", poi)}
            />
          }
        />
        <MapTools
          floor={floor}
          onZoomIn={() => leafletMap.current?.zoomIn()}
          onZoomOut={() => leafletMap.current?.zoomOut()}
          onReset={resetView}
          onFloor={setFloor}
          onCreateMarker={openMarkerDialog}
        />
        <CompassRose />
        <FirstRunCard world={world} />
        {selected !== null && (
          <DetailPanel
            selection={selected}
            followed={followed}
            signedIn={signedIn}
            admin={admin}
            factionsHidden={factionsHiddenFrom(world)}
            poiBody={(poi) => <LootSection key={poi.id} poi={poi} onFindItem={findItem} />}
            focusFallback={() => searchBox.current}
            onClose={() => setSelection(null)}
            onCopyCoordinates={(text) => void copy(text)}
            onFollow={(player) => setFollowed((current) => (current === player.id ? null : player.id))}
            onWaypoint={() => {
              setWaypoint(positionOf(selected.data));
              showToast("Waypoint set. Straight-line reference only.");
            }}
            onTrail={(player) => void toggleTrail(player)}
            onCentre={() => setFocus(positionOf(selected.data))}
            onShare={() => void copy(shareAddress(window.location.href, { kind: selected.kind, ...selected.data }))}
            onDelete={(marker) => void deleteMarker(marker)}
          />
        )}
        <div className="banners">
          {followed !== null && <FollowBanner name={followedPlayer?.username ?? "survivor"} onStop={() => setFollowed(null)} />}
          {waypoint !== null && <WaypointBanner waypoint={waypoint} onClear={() => setWaypoint(null)} />}
        </div>
        <BottomLine pointer={pointer} floor={floor} map={world.map} />
        {/* The live region stays in place so that each new message is announced. */}
        <div className="toast-region" role="status">
          {toast !== "" && (
            <div className="toast">
              <Check size={14} aria-hidden="true" />
              {toast}
            </div>
          )}
        </div>
      </main>
      <StatusBar server={world.server} connection={connection} />
      {dialogs.open === "login" && (
        <SignInDialog
          mode={dialogs.signInMode}
          onMode={dialogs.chooseSignInMode}
          busy={dialogs.busy}
          formError={dialogs.formError}
          onSubmit={(values) => void signIn(values)}
          onClose={dialogs.close}
        />
      )}
      {dialogs.open === "marker" && world.user !== null && (
        <MarkerDialog
          user={world.user}
          floor={floor}
          position={markerPosition()}
          busy={dialogs.busy}
          formError={dialogs.formError}
          onSubmit={(values) => void createMarker(values)}
          onClose={dialogs.close}
        />
      )}
    </div>
  );
}

