-- The operator's sandbox options: what is taken, and the safe defaults that
-- replace what is not usable.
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
