-- Console lines written once per cause, so a fault that repeats every second does not flood the server log.
-- Causes tied to a player are forgotten when the player leaves, so a later stay can
-- report them again.
WardmereBridge = WardmereBridge or {}
local Log = {}
Log.__index = Log
WardmereBridge.Log = Log

function Log.new(sink)
  return setmetatable({ sink = sink or print, seen = {}, players = {} }, Log)
end

function Log:write(message)
  self.sink("WardmereBridge: " .. message)
end

function Log:once(cause, message)
  if self.seen[cause] then return end
  self.seen[cause] = true
  self:write(message)
end

function Log:oncePerPlayer(id, cause, message)
  local causes = self.players[id]
  if causes == nil then
    causes = {}
    self.players[id] = causes
  end
  if causes[cause] then return end
  causes[cause] = true
  self:write(message)
end

function Log:forgetPlayer(id)
  self.players[id] = nil
end

-- The text of an error raised inside the game, whatever its kind.
function Log.reason(err)
  if err == nil then return "unknown error" end
  return tostring(err)
end

return Log
