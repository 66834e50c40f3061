-- The mod's write loop: the world gathered and the state file rewritten at most once per interval.
-- The write loop: on the game's ticks, at most once per interval of the
-- wall clock, gather the world and rewrite the state file whole. No error
-- raised by the game stops it: the fault is logged once and the next tick
-- tries again.
require "WardmereBridge/Json"
require "WardmereBridge/Log"
require "WardmereBridge/Rules"
require "WardmereBridge/Players"
require "WardmereBridge/Deaths"
require "WardmereBridge/Groups"
require "WardmereBridge/Snapshot"

WardmereBridge = WardmereBridge or {}
local Json, Log, Rules = WardmereBridge.Json, WardmereBridge.Log, WardmereBridge.Rules
local Players, Deaths, Groups, Snapshot =
  WardmereBridge.Players, WardmereBridge.Deaths, WardmereBridge.Groups, WardmereBridge.Snapshot
local Bridge = {}
Bridge.__index = Bridge
WardmereBridge.Bridge = Bridge

-- Safehouses and factions change rarely and can be many: sent this often.
Bridge.LISTS_INTERVAL_MS = 10000
-- The largest state file the server reads.
Bridge.FILE_LIMIT = 4194304

-- The server's name and build as a JSON object text; members the game does
-- not give are left out.
local function serverJson()
  local members = {}
  local okName, name = pcall(function() return getServerName() end)
  if okName and type(name) == "string" and name ~= "" then members[#members + 1] = '"name":' .. Json.text(name) end
  local okBuild, build = pcall(function() return getCore():getVersionNumber() end)
  if okBuild and type(build) == "string" and build ~= "" then members[#members + 1] = '"build":' .. Json.text(build) end
  return "{" .. table.concat(members, ",") .. "}"
end

function Bridge.new(options, log)
  return setmetatable({
    options = options,
    log = log,
    players = Players.new(log),
    deaths = Deaths.new(log),
    server = serverJson(),
    lastWriteAt = nil,
    lastGeneratedAt = 0,
    listsAt = nil,
    readBackAt = nil,
    -- Whether the file held what was written when it was last read back.
    fileHolds = true,
  }, Bridge)
end

-- Called on every game tick, paused or not.
function Bridge:tick()
  local okClock, now = pcall(function() return getTimestampMs() end)
  if not okClock or not Rules.finite(now) then
    self.log:once("clock", "the game clock could not be read: " .. Log.reason(now))
    return
  end
  local last = self.lastWriteAt
  -- A clock that stepped back must not hold the writes until it catches up.
  if last ~= nil and now >= last and now - last < self.options.intervalMs then return end
  self.lastWriteAt = now
  local ok, err = pcall(self.write, self, now)
  if not ok then self.log:once("write", "the state file could not be written: " .. Log.reason(err)) end
end

-- The game's writer never reports a failure (a full disk, a folder it may
-- not write): what reached the file is read back now and then instead.
Bridge.READ_BACK_INTERVAL_MS = 30000

-- The file's text as the game's reader gives it, one line: the snapshot
-- holds no line feed but its last.
local function readBack(fileName)
  local reader = getFileReader(fileName, false)
  if reader == nil then return nil end
  local line = reader:readLine()
  local more = reader:readLine()
  reader:close()
  if more ~= nil then return nil end
  return line
end

function Bridge:checkWritten(text, now)
  local at = self.readBackAt
  if at ~= nil and now - at < Bridge.READ_BACK_INTERVAL_MS and now >= at then return end
  self.readBackAt = now
  local ok, line = pcall(readBack, self.options.fileName)
  local holds = ok and line ~= nil and line .. "\n" == text
  if holds == self.fileHolds then return end
  self.fileHolds = holds
  if holds then
    self.log:write("Lua/" .. self.options.fileName .. " holds what is written again")
  else
    self.log:write("Lua/" .. self.options.fileName .. " does not hold what was written: is the disk full, or may the "
      .. "game server not write its Lua folder?")
  end
end

function Bridge:listsDue(now)
  local at = self.listsAt
  return at == nil or now - at >= Bridge.LISTS_INTERVAL_MS or now < at
end

function Bridge:write(now)
  local okPlayers, records, present = pcall(self.players.collect, self.players, now, self.options)
  if not okPlayers then
    self.log:once("players", "the online players could not be read; nothing written: " .. Log.reason(records))
    return
  end
  self.deaths:observe(records, present, now)
  local listsDue = self:listsDue(now)
  local safehouses, factions
  if listsDue then safehouses, factions = Groups.collect(self.log) end
  -- Strictly growing, even when the wall clock steps back: the server
  -- applies a file only when its stamp is above the last one applied.
  local generated = math.max(now, self.lastGeneratedAt + 1)
  self.lastGeneratedAt = generated
  local snapshot = {
    generatedAtMs = generated,
    server = self.server,
    players = records,
    deaths = self.deaths.recent,
    safehouses = safehouses,
    factions = factions,
  }
  local text = Snapshot.encode(snapshot)
  -- The text is ASCII, so its length is its size in bytes on any runtime.
  if #text > Bridge.FILE_LIMIT and (safehouses ~= nil or factions ~= nil) then
    self.log:once("too large", "the snapshot is larger than 4 MiB; safehouses and factions are left out")
    snapshot.safehouses, snapshot.factions = nil, nil
    text = Snapshot.encode(snapshot)
  end
  if #text > Bridge.FILE_LIMIT then
    self.log:once("too large for players", "the snapshot is larger than 4 MiB even without safehouses and factions; nothing written")
    return
  end
  local writer = getFileWriter(self.options.fileName, true, false)
  writer:write(text)
  writer:close()
  self:checkWritten(text, now)
  if listsDue then self.listsAt = now end
  self.log:once("started", "writing Lua/" .. self.options.fileName .. " every " .. Json.integer(self.options.intervalMs / 1000)
    .. " s")
end

-- Events.OnCharacterDeath: fires for zombies and, in build 42, for animals,
-- which Java counts as players; only people count.
function Bridge:characterDied(character)
  local ok, err = pcall(function()
    if not Players.isPerson(character) then return end
    local id, idJson, nameJson = Players.identity(character, self.options, self.log)
    if id == nil or (not self.options.showHiddenAdmins and Players.hidden(character)) then return end
    self.deaths:record(id, idJson, nameJson, character:getX(), character:getY(), character:getZ(), getTimestampMs())
  end)
  if not ok then self.log:once("death", "a player's death could not be read: " .. Log.reason(err)) end
end

return Bridge
