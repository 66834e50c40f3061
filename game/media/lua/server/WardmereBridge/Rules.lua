-- The limits the server checks before it applies a snapshot.
-- A record that breaks one would make the server refuse the whole file, so it is left out
-- here instead.
WardmereBridge = WardmereBridge or {}
local Rules = {}
WardmereBridge.Rules = Rules

Rules.MAX_PLAYERS = 1000
Rules.MAX_SAFEHOUSES = 5000
Rules.MAX_FACTIONS = 1000
Rules.MAX_NAME_BYTES = 128
Rules.MAX_SAFEHOUSE_SIDE = 10000

local function finite(value)
  return type(value) == "number" and value - value == 0
end
Rules.finite = finite

function Rules.validCoord(x, y, z)
  return finite(x) and finite(y) and finite(z) and math.abs(x) <= 1000000 and math.abs(y) <= 1000000
    and z >= -32 and z <= 64
end

function Rules.validSide(side)
  return finite(side) and side > 0 and side <= Rules.MAX_SAFEHOUSE_SIDE
end

return Rules
