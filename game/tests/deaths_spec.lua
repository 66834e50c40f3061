-- Deaths reach the state file once per life, whether the death event or the player's isDead() told of it first, and go out again in later snapshots.
local StubGame = require "stub_game"

local START = StubGame.START_MS

local function deaths(game)
  return game:snapshot().deaths
end

describe("a player's death", function()
  local game, medic
  before_each(function()
    game = StubGame.new()
    medic = StubGame.player({ username = "medic", display = "Dr. Medic", x = 10620.75, y = 9810, z = 1 })
    game.online = { medic }
    game.sandbox.UseDisplayNames = true
    game:start()
    game:tick()
  end)

  it("told by the event and then by isDead() is reported once, where and when the event saw it", function()
    game.now = START + 400
    game:fire("OnCharacterDeath", medic)
    medic.fields.dead = true
    medic.fields.x = 10700
    game:runSeconds(3)
    assert.are.same({
      {
        id = "medic-1714564800400",
        playerId = "medic",
        username = "Dr. Medic",
        x = 10620.75,
        y = 9810,
        z = 1,
        timestampMs = START + 400,
      },
    }, deaths(game))
  end)

  it("seen only through isDead() is reported once, at the first tick that sees it", function()
    medic.fields.dead = true
    game:runSeconds(1)
    game:fire("OnCharacterDeath", medic)
    game:runSeconds(2)
    local list = deaths(game)
    assert.are.equal(1, #list)
    assert.are.equal(START + 1000, list[1].timestampMs)
    assert.are.equal("medic-1714564801000", list[1].id)
  end)

  it("goes out again in every later snapshot with the same id", function()
    game:fire("OnCharacterDeath", medic)
    medic.fields.dead = true
    local ids = {}
    for _ = 1, 3 do
      game:runSeconds(1)
      ids[#ids + 1] = deaths(game)[1].id
    end
    assert.are.same({ "medic-1714564800000", "medic-1714564800000", "medic-1714564800000" }, ids)
  end)

  it("of a new life after respawning is a second death", function()
    medic.fields.dead = true
    game:runSeconds(1)
    medic.fields.dead = false
    game:runSeconds(30)
    medic.fields.dead = true
    game:runSeconds(1)
    local list = deaths(game)
    assert.are.equal(2, #list)
    assert.are_not.equal(list[1].id, list[2].id)
  end)

  it("is not counted twice when the event comes before the character reads as dead", function()
    game:fire("OnCharacterDeath", medic)
    game:runSeconds(2)
    medic.fields.dead = true
    game:runSeconds(2)
    assert.are.equal(1, #deaths(game))
  end)

  it("of a zombie, of a hidden administrator or off the map is not reported", function()
    game:fire("OnCharacterDeath", StubGame.zombie({ x = 1, y = 1 }))
    game:fire("OnCharacterDeath", StubGame.player({ username = "ghost", ghost = true, x = 1, y = 1 }))
    game:fire("OnCharacterDeath", StubGame.player({ username = "lost", x = 0 / 0, y = 1 }))
    game:runSeconds(2)
    assert.are.same({}, deaths(game))
    assert.are.equal(1, #game:logged("death of lost not reported"))
  end)

  it("of an animal is no player's death, though Java counts animals as players", function()
    for _, build in ipairs(StubGame.BUILDS) do
      game = StubGame.new(nil, build)
      game:start()
      game:tick()
      local cow = StubGame.animal({ username = "", x = 50, y = 50 })
      local named = StubGame.animal({ username = "Daisy", x = 60, y = 60 })
      assert.is_true(StubGame.instanceOf(cow, "IsoPlayer"))
      game:fire("OnCharacterDeath", cow)
      game:fire("OnCharacterDeath", named)
      game:runSeconds(2)
      assert.are.same({}, deaths(game), "build " .. build)
      assert.are.same({}, game:logged("without a username"), "build " .. build)
    end
  end)

  it("raising inside the event is logged once and the loop goes on", function()
    local broken = StubGame.player({ username = "broken", fails = { getX = "no body" } })
    game:fire("OnCharacterDeath", broken)
    game:fire("OnCharacterDeath", broken)
    game:runSeconds(1)
    assert.are.equal(2, game.writes)
    assert.are.equal(1, #game:logged("no body"))
  end)
end)

it("only the 100 most recent deaths are sent again", function()
  local game = StubGame.new()
  game:start()
  for index = 1, 105 do
    game.now = START + index
    game:fire("OnCharacterDeath", StubGame.player({ username = "p" .. index, x = 1, y = 1 }))
  end
  game:tick(1000)
  local list = game:snapshot().deaths
  assert.are.equal(100, #list)
  assert.are.equal("p6", list[1].playerId)
  assert.are.equal("p105", list[100].playerId)
end)
