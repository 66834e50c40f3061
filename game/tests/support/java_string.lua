-- Kahlua's string library over Lua 5.1 strings, counting UTF-16 units as the game does.
-- Kahlua's string library over Lua 5.1 strings: in the game a string is a
-- Java string, so len, byte and sub count UTF-16 units and char takes units
-- above 0xFF. Here a Java string is held as its UTF-8 text (a lone surrogate
-- as its own three bytes), so tests write names as ordinary literals.
-- Lua's # cannot be changed for strings: the mod measures game text with
-- string.len, which is what # gives in Kahlua.
local JavaString = {}

local byte, char, concat, floor = string.byte, string.char, table.concat, math.floor

local unitsOf = setmetatable({}, { __mode = "k" })

-- The UTF-16 units of `text`; a byte that starts no sequence stands for the
-- Latin-1 character of its value.
local function units(text)
  local cached = unitsOf[text]
  if cached ~= nil then return cached end
  local result, i, length = {}, 1, #text
  while i <= length do
    local lead = byte(text, i)
    local code, size = lead, 1
    if lead >= 0xC0 and lead <= 0xDF and i + 1 <= length then
      code, size = (lead - 0xC0) * 64 + (byte(text, i + 1) - 0x80), 2
    elseif lead >= 0xE0 and lead <= 0xEF and i + 2 <= length then
      code, size = ((lead - 0xE0) * 64 + (byte(text, i + 1) - 0x80)) * 64 + (byte(text, i + 2) - 0x80), 3
    elseif lead >= 0xF0 and i + 3 <= length then
      code = (((lead - 0xF0) * 64 + (byte(text, i + 1) - 0x80)) * 64 + (byte(text, i + 2) - 0x80)) * 64
        + (byte(text, i + 3) - 0x80)
      size = 4
    end
    if code >= 0x10000 then
      local above = code - 0x10000
      result[#result + 1] = 0xD800 + floor(above / 0x400)
      result[#result + 1] = 0xDC00 + above % 0x400
    else
      result[#result + 1] = code
    end
    i = i + size
  end
  unitsOf[text] = result
  return result
end

local function utf8(code)
  if code < 0x80 then return char(code) end
  if code < 0x800 then return char(0xC0 + floor(code / 64), 0x80 + code % 64) end
  if code < 0x10000 then
    return char(0xE0 + floor(code / 4096), 0x80 + floor(code / 64) % 64, 0x80 + code % 64)
  end
  return char(0xF0 + floor(code / 262144), 0x80 + floor(code / 4096) % 64, 0x80 + floor(code / 64) % 64,
    0x80 + code % 64)
end

-- The text of units[first..last], a high and low surrogate side by side
-- joined into one character.
local function text(list, first, last)
  local parts, k = {}, first
  while k <= last do
    local unit = list[k]
    local low = list[k + 1]
    if unit >= 0xD800 and unit <= 0xDBFF and k < last and low >= 0xDC00 and low <= 0xDFFF then
      parts[#parts + 1] = utf8(0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00))
      k = k + 2
    else
      parts[#parts + 1] = utf8(unit)
      k = k + 1
    end
  end
  return concat(parts)
end

-- Lua's index rules: negative counts from the end, clamped to the string.
local function range(count, i, j)
  i = i or 1
  j = j or count
  if i < 0 then i = count + i + 1 end
  if j < 0 then j = count + j + 1 end
  if i < 1 then i = 1 end
  if j > count then j = count end
  return i, j
end

-- A copy of `library` whose length, unit and substring functions count
-- UTF-16 units; the pattern functions keep working on the UTF-8 text, which
-- is the same for the ASCII patterns the mod uses.
function JavaString.library(library)
  local result = {}
  for name, value in pairs(library) do
    result[name] = value
  end
  result.dump = nil
  result.len = function(s) return #units(s) end
  result.byte = function(s, i, j)
    local list = units(s)
    i = i or 1
    local first, last = range(#list, i, j or i)
    return unpack(list, first, last)
  end
  result.sub = function(s, i, j)
    local list = units(s)
    local first, last = range(#list, i, j)
    if first > last then return "" end
    return text(list, first, last)
  end
  result.char = function(...)
    local list = { ... }
    for _, unit in ipairs(list) do
      assert(unit >= 0 and unit <= 0xFFFF, "bad argument to 'char'")
    end
    return text(list, 1, #list)
  end
  return result
end

return JavaString
