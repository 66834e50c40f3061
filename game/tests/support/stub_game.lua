-- A stubbed dedicated server: the game API the mod calls, driven by tests.
-- Players, safehouses and factions are plain tables whose fields a test
-- changes between ticks; a name in an object's `fails` (or in the game's
-- `fails`, for global calls) makes that call raise.
local cjson = require "cjson"
local Kahlua = require "kahlua"

local StubGame = {}
StubGame.__index = StubGame

StubGame.START_MS = 1714564800000

local function raiseIfFailing(fails, name)
  if fails ~= nil and fails[name] ~= nil then error(fails[name], 0) end
end

local function javaList(items)
  return {
    size = function() return #items end,
    get = function(_, index)
      assert(index >= 0 and index < #items, "index out of range")
      return items[index + 1]
    end,
  }
end

-- Methods of a Java object over a table of fields: `reads[name](fields)`.
local function javaObject(class, fields, reads)
  local object = { class = class, fields = fields }
  for name, read in pairs(reads) do
    object[name] = function(self)
      raiseIfFailing(self.fields.fails, name)
      return read(self.fields)
    end
  end
  return object
end

local PLAYER_READS = {
  getUsername = function(f) return f.username end,
  getDisplayName = function(f) return f.display or f.username end,
  getX = function(f) return f.x end,
  getY = function(f) return f.y end,
  getZ = function(f) return f.z or 0 end,
  isDead = function(f) return f.dead == true end,
  getBodyDamage = function(f)
    return javaObject("BodyDamage", f, { getOverallBodyHealth = function(g) return g.health or 100 end })
  end,
  getVehicle = function(f)
    if f.vehicle then return javaObject("BaseVehicle", {}, {}) end
    return nil
  end,
  isGhostMode = function(f) return f.ghost == true end,
  isInvisible = function(f) return f.invisible == true end,
}

function StubGame.player(fields)
  return javaObject("IsoPlayer", fields, PLAYER_READS)
end

function StubGame.zombie(fields)
  return javaObject("IsoZombie", fields, { getX = PLAYER_READS.getX, getY = PLAYER_READS.getY })
end

function StubGame.safehouse(fields)
  return javaObject("SafeHouse", fields, {
    getId = function(f) return f.id end,
    getTitle = function(f) return f.title end,
    getOwner = function(f) return f.owner end,
    getX = function(f) return f.x end,
    getY = function(f) return f.y end,
    getW = function(f) return f.w end,
    getH = function(f) return f.h end,
    getPlayers = function(f) return javaList(f.players or {}) end,
  })
end

function StubGame.faction(fields)
  return javaObject("Faction", fields, {
    getName = function(f) return f.name end,
    getOwner = function(f) return f.owner end,
    getPlayers = function(f) return javaList(f.players or {}) end,
  })
end

-- `directory`, when given, stands for the server's Zomboid/Lua folder: the
-- files are written there too.
function StubGame.new(directory)
  local game = setmetatable({
    now = StubGame.START_MS,
    server = true,
    online = {},
    safehouses = {},
    factions = {},
    sandbox = {},
    fails = {},
    files = {},
    writes = 0,
    lines = {},
    listeners = {},
    directory = directory,
  }, StubGame)
  return game
end

function StubGame:event(name)
  local listeners = {}
  self.listeners[name] = listeners
  return { Add = function(handler) listeners[#listeners + 1] = handler end }
end

function StubGame:fire(name, ...)
  for _, handler in ipairs(self.listeners[name] or {}) do
    handler(...)
  end
end

function StubGame:factionOf(username)
  for _, faction in ipairs(self.factions) do
    if faction.fields.owner == username then return faction end
    for _, member in ipairs(faction.fields.players or {}) do
      if member == username then return faction end
    end
  end
  return nil
end

function StubGame:writer(name)
  local parts = {}
  return {
    write = function(_, text) parts[#parts + 1] = text end,
    close = function()
      local text = table.concat(parts)
      self.files[name] = text
      self.writes = self.writes + 1
      if self.directory ~= nil then
        local file = assert(io.open(self.directory .. "/" .. name, "wb"))
        file:write(text)
        file:close()
      end
    end,
  }
end

function StubGame:globals()
  local game = self
  local function call(name, body)
    return function(...)
      raiseIfFailing(game.fails, name)
      return body(...)
    end
  end
  return {
    print = function(line) game.lines[#game.lines + 1] = line end,
    isServer = function() return game.server end,
    getTimestampMs = call("getTimestampMs", function() return game.now end),
    getOnlinePlayers = call("getOnlinePlayers", function() return javaList(game.online) end),
    getFileWriter = call("getFileWriter", function(name, createIfNull, append)
      assert(createIfNull == true and append == false, "the state file is created and replaced, never appended")
      return game:writer(name)
    end),
    getServerName = function() return "servertest" end,
    getCore = function() return { getVersionNumber = function() return "41.78.16" end } end,
    instanceof = function(object, class) return type(object) == "table" and object.class == class end,
    SandboxVars = { WardmereBridge = game.sandbox },
    SafeHouse = { getSafehouseList = call("getSafehouseList", function() return javaList(game.safehouses) end) },
    Faction = {
      getFactions = call("getFactions", function() return javaList(game.factions) end),
      getPlayerFaction = function(player) return game:factionOf(player.fields.username) end,
    },
    Events = {
      OnServerStarted = self:event("OnServerStarted"),
      OnTick = self:event("OnTick"),
      OnTickEvenPaused = self:event("OnTickEvenPaused"),
      OnCharacterDeath = self:event("OnCharacterDeath"),
    },
  }
end

-- Loads the mod as the game would and starts the server.
function StubGame:start()
  self.env = Kahlua.environment(self:globals())
  Kahlua.loadMod(self.env)
  self:fire("OnServerStarted")
  return self
end

-- Moves the clock by `milliseconds` and runs one game tick.
function StubGame:tick(milliseconds)
  self.now = self.now + (milliseconds or 0)
  self:fire("OnTick", 1)
end

-- One tick a second for `seconds` seconds.
function StubGame:runSeconds(seconds)
  for _ = 1, seconds do
    self:tick(1000)
  end
end

function StubGame:text(name)
  return self.files[name or "wardmere_state.txt"]
end

-- The state file last written, decoded.
function StubGame:snapshot(name)
  local text = assert(self:text(name), "no state file written")
  return cjson.decode(text)
end

-- The log lines that contain `fragment`.
function StubGame:logged(fragment)
  local found = {}
  for _, line in ipairs(self.lines) do
    if line:find(fragment, 1, true) then found[#found + 1] = line end
  end
  return found
end

return StubGame
