-- Player deaths, one per life, each kept as its finished JSON text.
-- The most recent ones go out again in every snapshot: the server keeps each id once, so
-- a snapshot it missed loses nothing.
require "WardmereBridge/Json"
require "WardmereBridge/Rules"

WardmereBridge = WardmereBridge or {}
local Json, Rules = WardmereBridge.Json, WardmereBridge.Rules
local Deaths = {}
Deaths.__index = Deaths
WardmereBridge.Deaths = Deaths

Deaths.RESENT = 100
-- The death event may come a moment before the character reads as dead; a
-- player seen alive this soon after a death is still in that life.
Deaths.RESPAWN_GRACE_MS = 10000
-- How long the death of a player who left is remembered.
Deaths.FORGET_AFTER_MS = 10 * 60 * 1000

function Deaths.new(log)
  return setmetatable({ log = log, recent = {}, diedAt = {} }, Deaths)
end

-- Notes the death of player `id` at `now`, unless this life's death is known.
function Deaths:record(id, idJson, nameJson, x, y, z, now)
  if self.diedAt[id] ~= nil then return end
  self.diedAt[id] = now
  if not Rules.validCoord(x, y, z) then
    self.log:oncePerPlayer(id, "death position", "death of " .. id .. " not reported: position not on the map")
    return
  end
  local stamp = Json.integer(now)
  local recent = self.recent
  recent[#recent + 1] = '{"id":' .. Json.text(id .. "-" .. stamp) .. ',"playerId":' .. idJson .. ',"username":'
    .. nameJson .. ',"x":' .. Json.number(x) .. ',"y":' .. Json.number(y) .. ',"z":' .. Json.number(z)
    .. ',"timestampMs":' .. stamp .. "}"
  if #recent > Deaths.RESENT then table.remove(recent, 1) end
end

-- Catches the deaths the event did not report, from the players' records of
-- this tick; `present` holds the ids of everybody online.
function Deaths:observe(records, present, now)
  for _, record in ipairs(records) do
    if not record.alive then
      self:record(record.id, record.idJson, record.nameJson, record.x, record.y, record.z, now)
    else
      local at = self.diedAt[record.id]
      if at ~= nil and (now - at >= Deaths.RESPAWN_GRACE_MS or now < at) then self.diedAt[record.id] = nil end
    end
  end
  local forgotten = {}
  for id, at in pairs(self.diedAt) do
    if not present[id] and (now - at > Deaths.FORGET_AFTER_MS or now < at) then forgotten[#forgotten + 1] = id end
  end
  for _, id in ipairs(forgotten) do
    self.diedAt[id] = nil
  end
end

return Deaths
