-- Loads the mod into an environment holding only what Kahlua offers, plus a stubbed game.
-- Loads the mod the way the game does, into an environment that holds only
-- what Kahlua offers (no io, os.rename, os.remove, os.clock, loadstring, load,
-- dofile, debug, loadfile or package) plus the globals of a stubbed game, and
-- behaves as Kahlua does where the mod could tell: strings of UTF-16 units,
-- and a pcall that answers a failure with four values.
local lfs = require "lfs"
local JavaString = require "java_string"

local Kahlua = {}

local supportFolder = debug.getinfo(1, "S").source:sub(2):match("^(.*)/[^/]*$") or "."
Kahlua.LUA_ROOT = supportFolder .. "/../../media/lua"
local FOLDERS = { "shared", "client", "server" }

local KEPT = {
  "assert", "error", "getmetatable", "ipairs", "next", "pairs", "print", "rawequal", "rawget",
  "rawset", "select", "setmetatable", "tonumber", "tostring", "type", "unpack", "xpcall",
}

local function copy(library)
  local result = {}
  for name, value in pairs(library) do
    result[name] = value
  end
  return result
end

local function runFile(env, path)
  local chunk = assert(loadfile(path))
  setfenv(chunk, env)
  return chunk()
end

-- `globals` are the stubbed game's functions and tables. `strings` "bytes"
-- keeps stock Lua's strings, for code that must also run outside the game.
function Kahlua.environment(globals, strings)
  local env = {}
  for _, name in ipairs(KEPT) do
    env[name] = _G[name]
  end
  if strings == "bytes" then
    env.string = copy(string)
    env.string.dump = nil
  else
    env.string = JavaString.library(string)
  end
  env.table = copy(table)
  env.math = copy(math)
  env.coroutine = copy(coroutine)
  env.os = { time = os.time, date = os.date, difftime = os.difftime }
  -- Kahlua's pcall gives false, the message, the Lua stack trace and the
  -- Java exception when the call fails.
  env.pcall = function(f, ...)
    local results = { pcall(f, ...) }
    if results[1] then return unpack(results, 1, table.maxn(results)) end
    return false, results[2], "stack traceback: (stubbed)", nil
  end
  env._G = env
  -- The game's require: a path under media/lua/{shared,client,server}, each
  -- file run once whether the loader or a require reached it first.
  local loaded = {}
  env.require = function(name)
    if loaded[name] == nil then
      local path
      for _, folder in ipairs(FOLDERS) do
        local candidate = Kahlua.LUA_ROOT .. "/" .. folder .. "/" .. name .. ".lua"
        if lfs.attributes(candidate) then
          path = candidate
          break
        end
      end
      if path == nil then error("module '" .. name .. "' not found", 2) end
      loaded[name] = true
      loaded[name] = runFile(env, path) or true
    end
    return loaded[name]
  end
  for name, value in pairs(globals or {}) do
    env[name] = value
  end
  return env
end

local function luaFiles(folder, prefix, into)
  local names = {}
  for name in lfs.dir(folder) do
    if name ~= "." and name ~= ".." then names[#names + 1] = name end
  end
  table.sort(names)
  for _, name in ipairs(names) do
    local path = folder .. "/" .. name
    if lfs.attributes(path, "mode") == "directory" then
      luaFiles(path, prefix .. name .. "/", into)
    elseif name:match("%.lua$") then
      into[#into + 1] = prefix .. name:sub(1, -5)
    end
  end
  return into
end

-- Runs every Lua file of the mod, shared before server, in path order.
function Kahlua.loadMod(env)
  for _, folder in ipairs({ "shared", "server" }) do
    local root = Kahlua.LUA_ROOT .. "/" .. folder
    if lfs.attributes(root, "mode") == "directory" then
      for _, name in ipairs(luaFiles(root, "", {})) do
        env.require(name)
      end
    end
  end
end

return Kahlua
