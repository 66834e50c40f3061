-- The state file as the game's own writer leaves it: rewritten in place, and never an error when the text does not reach the disk.
local cjson = require "cjson"
local StubGame = require "stub_game"

for _, build in ipairs(StubGame.BUILDS) do
  describe("the state file's writes on build " .. build, function()
    it("hand the whole text to the writer at once, so a reader sees it empty or growing, never mixed", function()
      local game = StubGame.new(nil, build)
      for index = 1, 300 do
        game.online[index] = StubGame.player({ username = string.format("survivor_%03d", index), x = index, y = 1 })
      end
      local seen = {}
      game.midWrite = function(name) seen[#seen + 1] = game.files[name] end
      game:start()
      game:tick()
      local text = game:text()
      assert.is_true(#text > StubGame.WRITER_BUFFER)
      assert.is_true(#seen >= 2)
      for _, partial in ipairs(seen) do
        assert.are.equal(partial, text:sub(1, #partial))
      end
      assert.are.equal(300, #cjson.decode(text).players)
    end)

    it("are read back: a file that does not hold what was written is said once, and once when it does again", function()
      local game = StubGame.new(nil, build)
      game.online = { StubGame.player({ username = "p", x = 1, y = 1 }) }
      game:start()
      game:runSeconds(5)
      assert.are.same({}, game:logged("does not hold"))
      game.diskFull = true
      game:runSeconds(90)
      assert.are.equal(1, #game:logged("Lua/wardmere_state.txt does not hold what was written"))
      assert.are.same({}, game:logged("holds what is written again"))
      game.diskFull = false
      game:runSeconds(60)
      assert.are.equal(1, #game:logged("Lua/wardmere_state.txt holds what is written again"))
      assert.are.equal(1, #game:logged("does not hold"))
      assert.are.equal(1, #cjson.decode(game:text()).players)
    end)

    it("are said to fail at once when the very first write does not reach the file", function()
      local game = StubGame.new(nil, build)
      game.diskFull = true
      game:start()
      game:tick()
      assert.are.equal(1, #game:logged("does not hold what was written"))
    end)
  end)
end
