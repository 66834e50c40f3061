-- Runs an assembled mod against the stubbed game on the real clock, the
-- state file rewritten in place five times a second, as the game's writer
-- does it: emptied, then, a moment later, written.
-- Usage: lua5.1 rewrite_state.lua GAME_FOLDER MOD_LUA_FOLDER LUA_FOLDER BUILD SECONDS
local gameFolder, modLua, luaFolder, build, seconds = arg[1], arg[2], arg[3], tonumber(arg[4]), tonumber(arg[5])
package.path = gameFolder .. "/tests/support/?.lua;" .. package.path

local Kahlua = require "kahlua"
local StubGame = require "stub_game"
Kahlua.LUA_ROOT = modLua

local PERIOD_MS = 200
-- How long the file stays empty in each rewrite.
local EMPTY_SECONDS = "0.06"

local function nowMs()
  local clock = assert(io.popen("date +%s%3N"))
  local value = tonumber(clock:read("*l"))
  clock:close()
  return value
end

local function sleep(secondsText)
  os.execute("sleep " .. secondsText)
end

local game = StubGame.new(luaFolder, build)
for index = 1, 20 do
  game.online[index] = StubGame.player({ username = "survivor" .. index, x = 10000 + index, y = 9000 })
end
game.midWrite = function() sleep(EMPTY_SECONDS) end
game.now = nowMs()
game:start()
game.env.WardmereBridge.bridge.options.intervalMs = PERIOD_MS
local finish = game.now + seconds * 1000
while game.now < finish do
  local started = game.now
  for _, player in ipairs(game.online) do
    player.fields.x = player.fields.x + 0.5
  end
  game:tick()
  local left = PERIOD_MS - (nowMs() - started)
  if left > 0 then sleep(string.format("%.3f", left / 1000)) end
  game.now = nowMs()
end
for _, line in ipairs(game.lines) do
  io.stderr:write(line, "\n")
end
print(game.writes .. " writes")
