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

-- The game's classes the mod meets, each with its superclass. Build 42's
-- animals are players to Java, and raise the player events.
local SUPERCLASS = {
  IsoGameCharacter = "IsoMovingObject",
  IsoLivingCharacter = "IsoGameCharacter",
  IsoPlayer = "IsoLivingCharacter",
  IsoAnimal = "IsoPlayer",
  IsoZombie = "IsoGameCharacter",
}

-- Java's instanceof: the object's class or any class above it.
local function instanceOf(object, class)
  if type(object) ~= "table" then return false end
  local current = object.class
  while current ~= nil do
    if current == class then return true end
    current = SUPERCLASS[current]
  end
  return false
end
StubGame.instanceOf = instanceOf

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

-- Build 42's farm animals: an IsoPlayer subclass without an account.
function StubGame.animal(fields)
  return javaObject("IsoAnimal", fields, PLAYER_READS)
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

StubGame.BUILDS = { 41, 42 }
local VERSIONS = { [41] = "41.78.16", [42] = "42.19.0" }

-- `directory`, when given, stands for the server's Zomboid/Lua folder: the
-- files are written there too. `build` is 41 (the default) or 42.
function StubGame.new(directory, build)
  local game = setmetatable({
    build = build or 41,
    now = StubGame.START_MS,
    server = true,
    online = {},
    safehouses = {},
    factions = {},
    sandbox = {},
    fails = {},
    files = {},
    writes = 0,
    -- While true, what the mod writes is lost without an error, as a Java
    -- PrintWriter loses it on a full disk.
    diskFull = false,
    -- Called with the file's name while a write is under way, between the
    -- emptied file and its text.
    midWrite = nil,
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

-- The size of the Java writer's buffer: text beyond it reaches the file
-- before close.
StubGame.WRITER_BUFFER = 8192

-- Sets what the file holds, on disk too when the stub has a folder.
function StubGame:store(name, text)
  self.files[name] = text
  if self.directory == nil then return end
  local file = assert(io.open(self.directory .. "/" .. name, "wb"))
  file:write(text)
  file:close()
end

function StubGame:append(name, text)
  self.files[name] = self.files[name] .. text
  if self.directory == nil then return end
  local file = assert(io.open(self.directory .. "/" .. name, "ab"))
  file:write(text)
  file:close()
end

-- The game's writer rewrites the file in place: opening empties it, the
-- buffer reaches it in pieces, and a failure is never raised.
function StubGame:writer(name)
  if not self.diskFull then self:store(name, "") end
  local pending = ""
  local function flush()
    if not self.diskFull and pending ~= "" then self:append(name, pending) end
    pending = ""
  end
  return {
    write = function(_, text)
      pending = pending .. text
      while #pending >= StubGame.WRITER_BUFFER do
        local rest = pending:sub(StubGame.WRITER_BUFFER + 1)
        pending = pending:sub(1, StubGame.WRITER_BUFFER)
        flush()
        if self.midWrite ~= nil then self.midWrite(name) end
        pending = rest
      end
    end,
    close = function()
      if self.midWrite ~= nil then self.midWrite(name) end
      flush()
      self.writes = self.writes + 1
    end,
  }
end

-- The game's reader: a Java BufferedReader over the file.
function StubGame:reader(name)
  local text = self.files[name]
  if text == nil then return nil end
  local position = 1
  return {
    readLine = function()
      if position > #text then return nil end
      local finish = text:find("\n", position, true)
      local line
      if finish == nil then
        line, position = text:sub(position), #text + 1
      else
        line, position = text:sub(position, finish - 1), finish + 1
      end
      return (line:gsub("\r$", ""))
    end,
    close = function() end,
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
    getFileReader = call("getFileReader", function(name, createIfNull)
      assert(createIfNull == false, "reading back must not create the file")
      return game:reader(name)
    end),
    getServerName = function() return "servertest" end,
    getCore = function() return { getVersionNumber = function() return VERSIONS[game.build] end } end,
    instanceof = instanceOf,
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
