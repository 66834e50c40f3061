-- The online players as snapshot records, each with the start of its current stay.
-- A player whose values the server would refuse is left out of that snapshot (and logged
-- once) rather than costing everybody the snapshot.
require "WardmereBridge/Json"
require "WardmereBridge/Log"
require "WardmereBridge/Rules"
require "WardmereBridge/JavaList"

WardmereBridge = WardmereBridge or {}
local Json, Log, Rules, JavaList = WardmereBridge.Json, WardmereBridge.Log, WardmereBridge.Rules, WardmereBridge.JavaList
local Players = {}
Players.__index = Players
WardmereBridge.Players = Players

function Players.new(log)
  return setmetatable({ log = log, sessions = {} }, Players)
end

-- A person playing: build 42's animals are IsoPlayer objects too.
function Players.isPerson(character)
  return instanceof(character, "IsoPlayer") and not instanceof(character, "IsoAnimal")
end

function Players.hidden(player)
  return player:isGhostMode() or player:isInvisible()
end

-- The player's id (the username) raw and as JSON, and the name to show as
-- JSON; nil when the player has no usable username.
function Players.identity(player, options, log)
  local id = player:getUsername()
  if type(id) ~= "string" or id == "" then
    log:once("no username", "a player without a username is left out")
    return nil
  end
  local idJson, idBytes = Json.text(id)
  if idBytes > Rules.MAX_NAME_BYTES then
    log:oncePerPlayer(id, "long username", "player " .. id .. " left out: username longer than 128 bytes")
    return nil
  end
  local nameJson = idJson
  if options.useDisplayNames then
    local display = player:getDisplayName()
    if type(display) == "string" and display ~= "" then
      local displayJson, displayBytes = Json.text(display)
      if displayBytes <= Rules.MAX_NAME_BYTES then nameJson = displayJson end
    end
  end
  return id, idJson, nameJson
end

-- Health is 0 to 100; a reading just outside is shown at the nearest bound,
-- one that is not a number at all is left out.
local function health(player, id, log)
  local value = player:getBodyDamage():getOverallBodyHealth()
  if not Rules.finite(value) then
    log:oncePerPlayer(id, "health", "player " .. id .. " shown without health: the game reports none")
    return nil
  end
  if value < 0 or value > 100 then
    log:oncePerPlayer(id, "health", "player " .. id .. " health outside 0 to 100; shown at the nearest bound")
    if value < 0 then return 0 end
    return 100
  end
  return value
end

local function factionName(player)
  local faction = Faction.getPlayerFaction(player)
  if faction == nil then return nil end
  local name = faction:getName()
  if type(name) ~= "string" or name == "" then return nil end
  return (Json.text(name))
end

function Players:read(player, now, options, present)
  local log = self.log
  local id, idJson, nameJson = Players.identity(player, options, log)
  if id == nil then return nil end
  -- The server refuses a snapshot that names one player twice.
  if present[id] then
    log:oncePerPlayer(id, "duplicate", "a second player named " .. id .. " is left out")
    return nil
  end
  present[id] = true
  if self.sessions[id] == nil then self.sessions[id] = now end
  if not options.showHiddenAdmins and Players.hidden(player) then return nil end
  local x, y, z = player:getX(), player:getY(), player:getZ()
  if not Rules.validCoord(x, y, z) then
    log:oncePerPlayer(id, "position", "player " .. id .. " left out: position not on the map")
    return nil
  end
  return {
    id = id,
    idJson = idJson,
    nameJson = nameJson,
    x = x,
    y = y,
    z = z,
    alive = not player:isDead(),
    health = health(player, id, log),
    vehicle = player:getVehicle() ~= nil,
    factionJson = factionName(player),
    sessionStartMs = self.sessions[id],
  }
end

-- The records of everybody online now. Raises when the list itself cannot
-- be had: the caller then skips the write rather than report nobody online.
function Players:collect(now, options)
  local online = JavaList.items(getOnlinePlayers())
  local records, present = {}, {}
  for _, player in ipairs(online) do
    local ok, result = pcall(self.read, self, player, now, options, present)
    if not ok then
      self.log:once("read player", "a player could not be read and is left out: " .. Log.reason(result))
    elseif result ~= nil then
      records[#records + 1] = result
    end
  end
  if #records > Rules.MAX_PLAYERS then
    self.log:once("too many players", "more than 1000 players online; the rest are left out")
    for index = #records, Rules.MAX_PLAYERS + 1, -1 do
      records[index] = nil
    end
  end
  local gone = {}
  for id in pairs(self.sessions) do
    if not present[id] then gone[#gone + 1] = id end
  end
  for _, id in ipairs(gone) do
    self.sessions[id] = nil
    self.log:forgetPlayer(id)
  end
  return records, present
end

return Players
