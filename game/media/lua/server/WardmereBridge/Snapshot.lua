-- The state file's text: one JSON object built whole, so it is written in a single call.
-- Times are Unix milliseconds.
require "WardmereBridge/Json"

WardmereBridge = WardmereBridge or {}
local Json = WardmereBridge.Json
local Snapshot = {}
WardmereBridge.Snapshot = Snapshot

local function flag(value)
  if value then return "true" end
  return "false"
end

local function playerJson(record, updatedAtMs)
  local health, faction = "", ""
  if record.health ~= nil then health = ',"health":' .. Json.number(record.health) end
  if record.factionJson ~= nil then faction = ',"faction":' .. record.factionJson end
  return '{"id":' .. record.idJson .. ',"username":' .. record.nameJson .. ',"x":' .. Json.number(record.x)
    .. ',"y":' .. Json.number(record.y) .. ',"z":' .. Json.number(record.z) .. ',"alive":' .. flag(record.alive)
    .. health .. ',"vehicle":' .. flag(record.vehicle) .. faction .. ',"sessionStartMs":'
    .. Json.integer(record.sessionStartMs) .. ',"updatedAtMs":' .. updatedAtMs .. "}"
end

local function list(name, texts)
  return ',"' .. name .. '":[' .. table.concat(texts, ",") .. "]"
end

-- `snapshot` holds generatedAtMs, server (JSON text or nil), players
-- (records), deaths (JSON texts), and safehouses and factions (JSON texts,
-- or nil to leave the list out).
function Snapshot.encode(snapshot)
  local generated = Json.integer(snapshot.generatedAtMs)
  local players = {}
  for index, record in ipairs(snapshot.players) do
    players[index] = playerJson(record, generated)
  end
  local parts = { '{"generatedAtMs":' .. generated }
  if snapshot.server ~= nil then parts[#parts + 1] = ',"server":' .. snapshot.server end
  parts[#parts + 1] = list("players", players)
  parts[#parts + 1] = list("deaths", snapshot.deaths)
  if snapshot.safehouses ~= nil then parts[#parts + 1] = list("safehouses", snapshot.safehouses) end
  if snapshot.factions ~= nil then parts[#parts + 1] = list("factions", snapshot.factions) end
  parts[#parts + 1] = "}\n"
  return table.concat(parts)
end

return Snapshot
