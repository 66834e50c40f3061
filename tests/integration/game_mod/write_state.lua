-- Runs the mod against the stubbed game and leaves its state file on disk.
-- Usage: lua5.1 write_state.lua GAME_FOLDER WORLD_JSON LUA_FOLDER
--
-- The world (JSON) holds startMs, sandbox, players, safehouses and factions,
-- with fields as the stub's objects take them; a player's "dies" is "event"
-- (the death event, then isDead()) or "isDead" (isDead() alone). The run: a
-- write at startMs, the deaths one second later, then one tick a second up to
-- startMs + 10 s, whose write carries the safehouses and factions again.
local gameFolder, worldPath, luaFolder = arg[1], arg[2], arg[3]
package.path = gameFolder .. "/tests/support/?.lua;" .. package.path

local cjson = require "cjson"
local StubGame = require "stub_game"

local file = assert(io.open(worldPath, "rb"))
local world = cjson.decode(file:read("*a"))
file:close()

local game = StubGame.new(luaFolder)
game.now = world.startMs
for name, value in pairs(world.sandbox) do
  game.sandbox[name] = value
end
local dying = {}
for _, fields in ipairs(world.players) do
  local player = StubGame.player(fields)
  game.online[#game.online + 1] = player
  if fields.dies ~= nil then dying[#dying + 1] = player end
end
for _, fields in ipairs(world.safehouses) do
  game.safehouses[#game.safehouses + 1] = StubGame.safehouse(fields)
end
for _, fields in ipairs(world.factions) do
  game.factions[#game.factions + 1] = StubGame.faction(fields)
end

game:start()
game:tick()
game.now = game.now + 1000
for _, player in ipairs(dying) do
  if player.fields.dies == "event" then game:fire("OnCharacterDeath", player) end
  player.fields.dead = true
end
game:tick()
game:runSeconds(9)
for _, line in ipairs(game.lines) do
  io.stderr:write(line, "\n")
end
print(game.writes .. " writes")
