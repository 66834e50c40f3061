-- The write loop against the stubbed game: what the state file holds, how often it is written, and how faults in the game leave it going.
local cjson = require "cjson"
local StubGame = require "stub_game"

local START = StubGame.START_MS

local function player(fields)
  fields.x = fields.x or 10600
  fields.y = fields.y or 9800
  return StubGame.player(fields)
end

local function byId(snapshot)
  local players = {}
  for _, record in ipairs(snapshot.players) do
    players[record.id] = record
  end
  return players
end

local function count(list)
  local n = 0
  for _ in pairs(list) do
    n = n + 1
  end
  return n
end

describe("the state file", function()
  local game
  before_each(function()
    game = StubGame.new()
  end)

  it("of an empty server lists no players, no deaths and empty safehouse and faction lists", function()
    game:start()
    game:tick()
    local text = game:text()
    assert.are.equal(
      '{"generatedAtMs":1714564800000,"server":{"name":"servertest","build":"41.78.16"},"players":[],'
        .. '"deaths":[],"safehouses":[],"factions":[]}\n',
      text
    )
  end)

  it("holds every player's values, with the session start and update times", function()
    game.factions = { StubGame.faction({ name = "Nomads", owner = "ranger", players = {} }) }
    game.online = {
      player({ username = "ranger", x = 10600.25, y = 9800.5, z = 1, health = 87.5, vehicle = true }),
      player({ username = "medic", x = 11000, y = 9000, dead = true }),
    }
    game:start()
    game:tick()
    local players = byId(game:snapshot())
    assert.are.same({
      id = "ranger",
      username = "ranger",
      x = 10600.25,
      y = 9800.5,
      z = 1,
      alive = true,
      health = 87.5,
      vehicle = true,
      faction = "Nomads",
      sessionStartMs = START,
      updatedAtMs = START,
    }, players.ranger)
    assert.is_false(players.medic.alive)
    assert.is_false(players.medic.vehicle)
    assert.is_nil(players.medic.faction)
  end)

  it("is written at most once per interval of the wall clock, paused or not", function()
    game:start()
    for _ = 1, 30 do
      game:tick(30)
    end
    assert.are.equal(1, game.writes)
    game:tick(200)
    assert.are.equal(2, game.writes)
    -- While the game is paused only OnTickEvenPaused comes.
    game.now = game.now + 1000
    game:fire("OnTickEvenPaused")
    game:fire("OnTick")
    assert.are.equal(3, game.writes)
  end)

  it("follows the interval of the sandbox options", function()
    game.sandbox.IntervalSeconds = 5
    game:start()
    game:runSeconds(10)
    assert.are.equal(2, game.writes)
  end)

  it("lists a thousand players; beyond the server's limit the rest are left out once logged", function()
    for _, case in ipairs({ { online = 1000, written = 1000, logged = 0 }, { online = 1003, written = 1000, logged = 1 } }) do
      game = StubGame.new()
      for index = 1, case.online do
        game.online[index] = player({ username = "p" .. index, x = 10000 + index })
      end
      game:start()
      game:runSeconds(2)
      local snapshot = game:snapshot()
      assert.are.equal(case.written, #snapshot.players)
      assert.are.equal(case.logged, #game:logged("more than 1000 players"))
    end
  end)

  it("writes non-ASCII and HTML-looking names as ASCII escapes that decode to the same names", function()
    local names = { "Řeka <b>bold</b> & \"quoted\" \\", "Zoë 🦊 東京", "</script><script>alert(1)</script>" }
    game.sandbox.UseDisplayNames = true
    for index, name in ipairs(names) do
      game.online[index] = player({ username = "user" .. index, display = name })
    end
    game:start()
    game:tick()
    local text = game:text()
    assert.is_nil(text:find("[<>\128-\255]"))
    local players = byId(cjson.decode(text))
    for index, name in ipairs(names) do
      assert.are.equal(name, players["user" .. index].username)
    end
  end)

  it("shows account names unless display names are chosen, and falls back when a display name is unusable", function()
    local cases = {
      { useDisplayNames = false, display = "Shown Name", expected = "acct" },
      { useDisplayNames = true, display = "Shown Name", expected = "Shown Name" },
      { useDisplayNames = true, display = "", expected = "acct" },
      { useDisplayNames = true, display = string.rep("é", 65), expected = "acct" },
      { useDisplayNames = true, display = string.rep("é", 64), expected = string.rep("é", 64) },
    }
    for _, case in ipairs(cases) do
      game = StubGame.new()
      game.sandbox.UseDisplayNames = case.useDisplayNames
      game.online = { player({ username = "acct", display = case.display }) }
      game:start()
      game:tick()
      assert.are.equal(case.expected, game:snapshot().players[1].username)
    end
  end)

  it("leaves out a player off the map or with an over-long username, keeps the others and logs it once", function()
    local cases = {
      { x = 0 / 0 },
      { y = 1 / 0 },
      { x = 1000000.5 },
      { y = -1000001 },
      { z = 64.5 },
      { z = -33 },
      { username = string.rep("a", 129) },
    }
    for _, case in ipairs(cases) do
      game = StubGame.new()
      local fields = { username = "broken" }
      for name, value in pairs(case) do
        fields[name] = value
      end
      game.online = { player({ username = "fine" }), player(fields) }
      game:start()
      game:runSeconds(3)
      local players = byId(game:snapshot())
      assert.are.equal(1, count(players))
      assert.is_not_nil(players.fine)
      assert.are.equal(1, #game:logged("left out"))
    end
  end)

  it("leaves out a second player with an id already listed, logged once, and keeps the first", function()
    for _, build in ipairs(StubGame.BUILDS) do
      game = StubGame.new(nil, build)
      game.online = {
        player({ username = "twin", x = 100 }),
        player({ username = "other" }),
        player({ username = "twin", x = 200 }),
      }
      game:start()
      game:runSeconds(3)
      local snapshot = game:snapshot()
      assert.are.equal(2, #snapshot.players)
      assert.are.equal(100, byId(snapshot).twin.x)
      assert.are.equal(1, #game:logged("a second player named twin is left out"))
    end
  end)

  it("keeps players on the edges of the map", function()
    game.online = {
      player({ username = "a", x = 1000000, y = -1000000, z = 64 }),
      player({ username = "b", x = -1000000, y = 1000000, z = -32 }),
    }
    game:start()
    game:tick()
    assert.are.equal(2, #game:snapshot().players)
  end)

  it("shows health outside 0 to 100 at the nearest bound and a missing health not at all", function()
    local cases = { { 150, 100, 1 }, { 100.4, 100, 1 }, { -5, 0, 1 }, { 100, 100, 0 }, { 0, 0, 0 }, { 0 / 0, nil, 1 } }
    for _, case in ipairs(cases) do
      game = StubGame.new()
      game.online = { player({ username = "p", health = case[1] }) }
      game:start()
      game:runSeconds(2)
      assert.are.equal(case[2], game:snapshot().players[1].health)
      assert.are.equal(case[3], #game:logged("health"))
    end
  end)

  it("starts a new session when a player leaves and comes back", function()
    local ranger = player({ username = "ranger" })
    game.online = { ranger }
    game:start()
    game:tick()
    game:runSeconds(2)
    assert.are.equal(START, game:snapshot().players[1].sessionStartMs)
    assert.are.equal(START + 2000, game:snapshot().players[1].updatedAtMs)
    game.online = {}
    game:runSeconds(1)
    assert.are.equal(0, #game:snapshot().players)
    assert.truthy(game:text():find('"players":[]', 1, true))
    game.online = { ranger }
    game:runSeconds(1)
    assert.are.equal(START + 4000, game:snapshot().players[1].sessionStartMs)
  end)

  it("leaves out hidden administrators unless the options show them", function()
    for _, show in ipairs({ false, true }) do
      game = StubGame.new()
      game.sandbox.ShowHiddenAdmins = show
      game.online = {
        player({ username = "visible" }),
        player({ username = "ghost", ghost = true }),
        player({ username = "invisible", invisible = true }),
      }
      game:start()
      game:tick()
      local players = byId(game:snapshot())
      assert.is_not_nil(players.visible)
      assert.are.equal(show, players.ghost ~= nil)
      assert.are.equal(show, players.invisible ~= nil)
    end
  end)

  it("keeps generatedAtMs growing when the wall clock steps back", function()
    game:start()
    game:tick()
    game:tick(1000)
    assert.are.equal(START + 1000, game:snapshot().generatedAtMs)
    game.now = START - 60000
    game:tick()
    assert.are.equal(3, game.writes)
    assert.are.equal(START + 1001, game:snapshot().generatedAtMs)
    game:tick(1000)
    assert.are.equal(4, game.writes)
    assert.are.equal(START + 1002, game:snapshot().generatedAtMs)
    -- Once the clock is past the last stamp again, the stamp is the clock.
    game.now = START + 5000
    game:tick()
    assert.are.equal(START + 5000, game:snapshot().generatedAtMs)
  end)

  it("sends safehouses and factions every 10 seconds and leaves them out in between", function()
    game.safehouses = { StubGame.safehouse({ id = "1", title = "Home", owner = "a", x = 100, y = 200, w = 10, h = 20 }) }
    game.factions = { StubGame.faction({ name = "Nomads", owner = "a" }) }
    game:start()
    local withLists = {}
    for second = 0, 25 do
      game:tick(second == 0 and 0 or 1000)
      local snapshot = game:snapshot()
      assert.are.equal(snapshot.safehouses ~= nil, snapshot.factions ~= nil)
      if snapshot.safehouses ~= nil then withLists[#withLists + 1] = second end
    end
    assert.are.same({ 0, 10, 20 }, withLists)
  end)

  it("writes safehouses and factions with their members once each and the owner's faction", function()
    game.factions = {
      StubGame.faction({ name = "Nomads", owner = "a", players = { "b", "b" } }),
      StubGame.faction({ name = "", owner = "z" }),
    }
    game.safehouses = {
      StubGame.safehouse({ id = "h1", title = "Home", owner = "a", x = 100.5, y = 200, w = 10, h = 20, players = { "c", "a", "c" } }),
      StubGame.safehouse({ id = 42, title = "Shed", owner = "lone", x = 300, y = 400, w = 5, h = 5 }),
      StubGame.safehouse({ id = "flat", title = "Flat", owner = "a", x = 1, y = 1, w = 0, h = 5 }),
      StubGame.safehouse({ id = "huge", title = "Huge", owner = "a", x = 1, y = 1, w = 5, h = 10001 }),
    }
    game:start()
    game:tick()
    local snapshot = game:snapshot()
    assert.are.same({ { id = "Nomads", name = "Nomads", members = { "a", "b" } } }, snapshot.factions)
    assert.are.same({
      { id = "h1", name = "Home", owner = "a", faction = "Nomads", x = 100.5, y = 200, z = 0, width = 10, height = 20, members = { "a", "c" } },
      { id = "42", name = "Shed", owner = "lone", x = 300, y = 400, z = 0, width = 5, height = 5, members = { "lone" } },
    }, snapshot.safehouses)
    assert.are.equal(2, #game:logged("left out: no id, or its area is not on the map"))
  end)
end)

describe("a game call that raises", function()
  local game
  before_each(function()
    game = StubGame.new()
    game.online = { StubGame.player({ username = "fine", x = 1, y = 1 }) }
  end)

  it("on one player leaves that player out, logged once", function()
    game.online[2] = StubGame.player({ username = "broken", x = 1, y = 1, fails = { getX = "no position" } })
    game:start()
    game:runSeconds(3)
    assert.are.equal(1, #game:snapshot().players)
    local lines = game:logged("could not be read")
    assert.are.equal(1, #lines)
    assert.truthy(lines[1]:find("no position", 1, true))
  end)

  it("on a list leaves that list out and keeps the rest of the snapshot", function()
    game.fails.getSafehouseList = "safehouses unavailable"
    game:start()
    game:tick()
    local snapshot = game:snapshot()
    assert.are.equal(1, #snapshot.players)
    assert.is_nil(snapshot.safehouses)
    assert.are.same({}, snapshot.factions)
    assert.are.equal(1, #game:logged("safehouses unavailable"))
  end)

  for _, case in ipairs({
    { call = "getOnlinePlayers", writesWhileFailing = 0 },
    { call = "getFileWriter", writesWhileFailing = 0 },
    { call = "getTimestampMs", writesWhileFailing = 0 },
    { call = "getFactions", writesWhileFailing = 3 },
  }) do
    it("in " .. case.call .. " is logged once and the loop goes on when it recovers", function()
      game.fails[case.call] = case.call .. " failed"
      game:start()
      game:runSeconds(3)
      assert.are.equal(case.writesWhileFailing, game.writes)
      assert.are.equal(1, #game:logged(case.call .. " failed"))
      game.fails[case.call] = nil
      game:runSeconds(1)
      assert.are.equal(case.writesWhileFailing + 1, game.writes)
      assert.are.equal(1, #game:snapshot().players)
    end)
  end
end)

describe("loading the mod", function()
  it("on a client registers nothing", function()
    local game = StubGame.new()
    game.server = false
    game:start()
    game:runSeconds(2)
    assert.are.equal(0, game.writes)
    assert.is_nil(game.listeners.OnTick[1])
  end)

  it("runs where the globals Kahlua lacks are absent", function()
    local game = StubGame.new()
    game.online = { StubGame.player({ username = "p", x = 1, y = 1 }) }
    game:start()
    game:runSeconds(1)
    assert.are.equal(1, game.writes)
    for _, name in ipairs({ "io", "loadstring", "load", "dofile", "debug", "loadfile", "package" }) do
      assert.is_nil(game.env[name], name)
    end
    assert.is_nil(game.env.os.rename)
    assert.is_nil(game.env.os.remove)
  end)

  it("says once where it writes", function()
    local game = StubGame.new()
    game:start()
    game:runSeconds(3)
    assert.are.same({ "WardmereBridge: writing Lua/wardmere_state.txt every 1 s" }, game.lines)
  end)
end)

describe("a snapshot larger than the server reads", function()
  it("leaves out the safehouses and factions rather than be refused whole", function()
    local game = StubGame.new()
    local members = {}
    for index = 1, 60 do
      members[index] = string.format("member_with_a_long_name_%03d", index)
    end
    for index = 1, 2600 do
      game.safehouses[index] =
        StubGame.safehouse({ id = "h" .. index, title = "House", owner = "o", x = 1, y = 1, w = 5, h = 5, players = members })
    end
    game.online = { StubGame.player({ username = "fine", x = 1, y = 1 }) }
    game:start()
    game:tick()
    assert.are.equal(1, game.writes)
    local snapshot = game:snapshot()
    assert.are.equal(1, #snapshot.players)
    assert.is_nil(snapshot.safehouses)
    assert.is_nil(snapshot.factions)
    assert.are.equal(1, #game:logged("larger than 4 MiB"))
  end)
end)
