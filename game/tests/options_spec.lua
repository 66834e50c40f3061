-- The operator's sandbox options: what is taken, and the safe defaults that replace what is not usable.
local StubGame = require "stub_game"

describe("the sandbox options", function()
  it("name the state file when the name is a plain .txt name", function()
    local cases = {
      { name = "live_map.txt", written = "live_map.txt", logged = 0 },
      { name = "", written = "wardmere_state.txt", logged = 0 },
      { name = "../../outside.txt", written = "wardmere_state.txt", logged = 1 },
      { name = "state.json", written = "wardmere_state.txt", logged = 1 },
      { name = "with space.txt", written = "wardmere_state.txt", logged = 1 },
      { name = string.rep("a", 61) .. ".txt", written = "wardmere_state.txt", logged = 1 },
    }
    for _, case in ipairs(cases) do
      local game = StubGame.new()
      game.sandbox.FileName = case.name
      game:start()
      game:tick()
      assert.is_not_nil(game:text(case.written), case.name)
      assert.are.equal(case.logged, #game:logged("FileName must be"), case.name)
    end
  end)

  it("set the interval to whole seconds from 1 to 10, else every second", function()
    local cases = { { 3, 4 }, { 10, 2 }, { 0, 11 }, { 11, 11 }, { 2.5, 11 }, { "5", 11 } }
    for _, case in ipairs(cases) do
      local game = StubGame.new()
      game.sandbox.IntervalSeconds = case[1]
      game:start()
      game:tick()
      game:runSeconds(10)
      assert.are.equal(case[2], game.writes, tostring(case[1]))
    end
  end)

  it("that are missing altogether give the defaults", function()
    local game = StubGame.new()
    game.sandbox = nil
    game:start()
    game:runSeconds(2)
    assert.are.equal(2, game.writes)
    assert.is_not_nil(game:text("wardmere_state.txt"))
  end)
end)

describe("the sandbox screen's texts", function()
  local root = require("kahlua").LUA_ROOT .. "/shared/Translate/EN/"
  local cjson = require "cjson"

  local function read(path)
    local file = assert(io.open(path, "rb"))
    local text = file:read("*a")
    file:close()
    return text
  end

  it("are the same for build 41 (Sandbox_EN.txt) and build 42 (Sandbox.json), one for every option", function()
    local build41 = {}
    for key, text in read(root .. "Sandbox_EN.txt"):gmatch('\n%s*([%w_]+)%s*=%s*"(.-)",') do
      build41[key] = text
    end
    local build42 = cjson.decode(read(root .. "Sandbox.json"))
    assert.are.same(build41, build42)
    local options = read(require("kahlua").LUA_ROOT .. "/../sandbox-options.txt")
    local count = 0
    for page, translation in options:gmatch("page = (%w+), translation = ([%w_]+)") do
      count = count + 1
      assert.is_not_nil(build42["Sandbox_" .. page], page)
      assert.is_not_nil(build42["Sandbox_" .. translation], translation)
      assert.is_not_nil(build42["Sandbox_" .. translation .. "_tooltip"], translation)
    end
    assert.are.equal(4, count)
  end)
end)
