-- The JSON pieces, under stock Lua strings (UTF-8 bytes) and under the stub's Kahlua strings (Java strings: UTF-16 units).
local cjson = require "cjson"
local Kahlua = require "kahlua"

local function loadJson(env)
  env.require("WardmereBridge/Json")
  return env.WardmereBridge.Json
end

describe("Json.text", function()
  local Json = loadJson(Kahlua.environment({}, "bytes"))

  it("escapes what JSON and HTML need and counts the UTF-8 bytes", function()
    local cases = {
      { "plain name", '"plain name"', 10 },
      { 'say "hi" \\ bye', '"say \\"hi\\" \\\\ bye"', 14 },
      { "<b>Tom & Jerry</b>", '"\\u003cb\\u003eTom \\u0026 Jerry\\u003c/b\\u003e"', 18 },
      { "tab\tline\nend\1", '"tab\\tline\\nend\\u0001"', 13 },
      { "", '""', 0 },
    }
    for _, case in ipairs(cases) do
      local text, bytes = Json.text(case[1])
      assert.are.equal(case[2], text)
      assert.are.equal(case[3], bytes)
    end
  end)

  it("writes UTF-8 text as ASCII escapes that decode to the same text", function()
    for _, name in ipairs({ "Řeka", "Zoë Müller", "東京", "fox 🦊 den", "\226\128\168line\226\128\169" }) do
      local text, bytes = Json.text(name)
      assert.is_nil(text:find("[\128-\255]"), text)
      assert.are.equal(name, cjson.decode(text))
      assert.are.equal(#name, bytes)
    end
    assert.are.equal('"\\ud83e\\udd8a"', (Json.text("🦊")))
  end)

  it("reads bytes that are not UTF-8 as Latin-1 characters", function()
    assert.are.equal('"caf\\u00e9 \\u00ff"', (Json.text("caf\233 \255")))
  end)

  it("reads Java strings unit by unit, pairing surrogates", function()
    local JavaJson = loadJson(Kahlua.environment({}))
    assert.is_true(JavaJson.UTF16_UNITS)
    assert.is_false(Json.UTF16_UNITS)
    local char = Kahlua.environment({}).string.char
    local cases = {
      { "Řeka", '"\\u0158eka"', 5 },
      -- "é" is one unit of 0xE9, not a UTF-8 lead byte
      { char(0x63, 0xE9, 0x3C), '"c\\u00e9\\u003c"', 4 },
      -- two Latin-1 units that happen to spell é in UTF-8 stay two characters
      { char(0xC3, 0xA9), '"\\u00c3\\u00a9"', 4 },
      { "Ã©", '"\\u00c3\\u00a9"', 4 },
      -- a fox: one surrogate pair
      { char(0xD83E, 0xDD8A), '"\\ud83e\\udd8a"', 4 },
      -- lone surrogates would make the whole file unreadable
      { char(0xD83E, 0x41, 0xDD8A), '"\\ufffdA\\ufffd"', 7 },
    }
    for _, case in ipairs(cases) do
      local text, bytes = JavaJson.text(case[1])
      assert.are.equal(case[2], text)
      assert.are.equal(case[3], bytes)
    end
  end)
end)

describe("Json.number and Json.integer", function()
  local Json = loadJson(Kahlua.environment({}))

  it("round to thousandths without exponent or trailing zeros", function()
    local cases = {
      { 10600.5, "10600.5" },
      { 0.1234, "0.123" },
      { 0.0005, "0.001" },
      { -3.9996, "-4" },
      { -0.0004, "0" },
      { -12.25, "-12.25" },
      { 1000000, "1000000" },
      { 100, "100" },
      { 87.125, "87.125" },
    }
    for _, case in ipairs(cases) do
      assert.are.equal(case[2], Json.number(case[1]), tostring(case[1]))
    end
  end)

  it("write milliseconds as whole decimals", function()
    assert.are.equal("1714564800000", Json.integer(1714564800000))
    assert.are.equal("1714564800123", Json.integer(1714564800123.9))
  end)
end)
