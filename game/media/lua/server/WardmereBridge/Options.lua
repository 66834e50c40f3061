-- The operator's settings, from the mod's sandbox options, with safe defaults.
WardmereBridge = WardmereBridge or {}
local Options = {}
WardmereBridge.Options = Options

Options.DEFAULT_FILE_NAME = "wardmere_state.txt"
-- The server takes the players offline when no snapshot came for 15 seconds.
Options.LONGEST_INTERVAL_SECONDS = 10

-- A plain name ending in .txt: no folder part, nothing newer builds refuse.
local function validFileName(name)
  return type(name) == "string" and #name <= 64 and string.find(name, "^[%w_%-%.]+%.txt$") ~= nil
end

local function validInterval(seconds)
  return type(seconds) == "number" and seconds >= 1 and seconds <= Options.LONGEST_INTERVAL_SECONDS
    and seconds == math.floor(seconds)
end

local function flag(value, fallback)
  if type(value) == "boolean" then return value end
  return fallback
end

-- `sandbox` is SandboxVars.WardmereBridge (nil when the options are absent).
function Options.read(sandbox, log)
  sandbox = sandbox or {}
  local options = {
    fileName = Options.DEFAULT_FILE_NAME,
    intervalMs = 1000,
    useDisplayNames = flag(sandbox.UseDisplayNames, false),
    showHiddenAdmins = flag(sandbox.ShowHiddenAdmins, false),
  }
  if sandbox.FileName ~= nil and sandbox.FileName ~= "" then
    if validFileName(sandbox.FileName) then
      options.fileName = sandbox.FileName
    else
      log:write("FileName must be a plain name ending in .txt; writing " .. Options.DEFAULT_FILE_NAME)
    end
  end
  if sandbox.IntervalSeconds ~= nil then
    if validInterval(sandbox.IntervalSeconds) then
      options.intervalMs = sandbox.IntervalSeconds * 1000
    else
      log:write("IntervalSeconds must be a whole number from 1 to " .. Options.LONGEST_INTERVAL_SECONDS
        .. "; writing every second")
    end
  end
  return options
end

return Options
