-- Starts the state-file writer on a dedicated server.
-- Files under media/lua/server also load on clients; there it does nothing.
require "WardmereBridge/Log"
require "WardmereBridge/Options"
require "WardmereBridge/Bridge"

local function start()
  if WardmereBridge.bridge ~= nil then return end
  local log = WardmereBridge.Log.new(print)
  local sandbox = SandboxVars and SandboxVars.WardmereBridge
  local bridge = WardmereBridge.Bridge.new(WardmereBridge.Options.read(sandbox, log), log)
  WardmereBridge.bridge = bridge
  -- OnTick stops while the game is paused; OnTickEvenPaused does not. The
  -- bridge throttles itself, so both may call it.
  Events.OnTick.Add(function() bridge:tick() end)
  Events.OnTickEvenPaused.Add(function() bridge:tick() end)
  Events.OnCharacterDeath.Add(function(character) bridge:characterDied(character) end)
end

if isServer() then Events.OnServerStarted.Add(start) end
