-- The complete lists of safehouses and factions as JSON texts.
-- A list the game could not hand over is nil, which the snapshot leaves out: the server
-- reads an absent list as no news and keeps what it knows.
require "WardmereBridge/Json"
require "WardmereBridge/Log"
require "WardmereBridge/Rules"
require "WardmereBridge/JavaList"

WardmereBridge = WardmereBridge or {}
local Json, Log, Rules, JavaList = WardmereBridge.Json, WardmereBridge.Log, WardmereBridge.Rules, WardmereBridge.JavaList
local Groups = {}
WardmereBridge.Groups = Groups

local function textOr(value, fallback)
  if type(value) == "string" then return value end
  return fallback
end

local function namesJson(names)
  local texts = {}
  for index, name in ipairs(names) do
    texts[index] = Json.text(name)
  end
  return "[" .. table.concat(texts, ",") .. "]"
end

-- Reads each element of a game list with `read`; an element that raises is
-- left out and logged once per list.
local function readEach(list, limit, what, log, read)
  local texts = {}
  for _, element in ipairs(JavaList.items(list)) do
    local ok, text = pcall(read, element)
    if not ok then
      log:once("read " .. what, "a " .. what .. " could not be read and is left out: " .. Log.reason(text))
    elseif text ~= nil then
      if #texts == limit then
        log:once("too many " .. what, "more than " .. limit .. " " .. what .. " records; the rest are left out")
        break
      end
      texts[#texts + 1] = text
    end
  end
  return texts
end

-- The factions (a faction's name is its id) and, for each member, the name of
-- the faction as JSON.
local function factions(log)
  local factionOf = {}
  local texts = readEach(Faction.getFactions(), Rules.MAX_FACTIONS, "faction", log, function(faction)
    local name = textOr(faction:getName(), "")
    if name == "" then return nil end
    local nameJson = Json.text(name)
    local members = JavaList.uniqueNames(faction:getOwner(), faction:getPlayers())
    for _, member in ipairs(members) do
      factionOf[member] = factionOf[member] or nameJson
    end
    return '{"id":' .. nameJson .. ',"name":' .. nameJson .. ',"members":' .. namesJson(members) .. "}"
  end)
  return texts, factionOf
end

local function safehouses(log, factionOf)
  return readEach(SafeHouse.getSafehouseList(), Rules.MAX_SAFEHOUSES, "safehouse", log, function(house)
    local id = house:getId()
    if type(id) == "number" then id = Json.integer(id) end
    id = textOr(id, "")
    local x, y, width, height = house:getX(), house:getY(), house:getW(), house:getH()
    if id == "" or not Rules.validCoord(x, y, 0) or not Rules.validSide(width) or not Rules.validSide(height) then
      log:once("safehouse " .. id, "safehouse " .. id .. " left out: no id, or its area is not on the map")
      return nil
    end
    local owner = textOr(house:getOwner(), "")
    local faction = factionOf[owner]
    return '{"id":' .. Json.text(id) .. ',"name":' .. Json.text(textOr(house:getTitle(), "")) .. ',"owner":'
      .. Json.text(owner) .. (faction and ',"faction":' .. faction or "") .. ',"x":' .. Json.number(x) .. ',"y":'
      .. Json.number(y) .. ',"z":0,"width":' .. Json.number(width) .. ',"height":' .. Json.number(height)
      .. ',"members":' .. namesJson(JavaList.uniqueNames(owner, house:getPlayers())) .. "}"
  end)
end

-- Both lists; either is nil when the game raised while handing it over.
function Groups.collect(log)
  local okFactions, factionTexts, factionOf = pcall(factions, log)
  if not okFactions then
    log:once("factions", "the factions could not be read: " .. Log.reason(factionTexts))
    factionTexts, factionOf = nil, {}
  end
  local okHouses, houseTexts = pcall(safehouses, log, factionOf)
  if not okHouses then
    log:once("safehouses", "the safehouses could not be read: " .. Log.reason(houseTexts))
    houseTexts = nil
  end
  return houseTexts, factionTexts
end

return Groups
