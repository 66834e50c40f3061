-- JSON text written the same under Kahlua and stock Lua, plain ASCII either way.
-- Pieces of JSON text that come out the same under Kahlua, where a string is
-- a Java string (string.byte gives UTF-16 units), and under stock Lua 5.1,
-- where a string holds UTF-8 bytes. Everything beyond ASCII is written as
-- \uXXXX escapes, so the file is plain ASCII whichever runtime wrote it.
WardmereBridge = WardmereBridge or {}
local Json = {}
WardmereBridge.Json = Json

local byte, sub, len, format, floor = string.byte, string.sub, string.len, string.format, math.floor
local HEX = "0123456789abcdef"

local function hexDigit(value)
  return sub(HEX, value + 1, value + 1)
end

local function escape4(code)
  return "\\u" .. hexDigit(floor(code / 4096) % 16) .. hexDigit(floor(code / 256) % 16)
    .. hexDigit(floor(code / 16) % 16) .. hexDigit(code % 16)
end

local function escapeCode(code)
  if code < 0x10000 then return escape4(code) end
  local above = code - 0x10000
  return escape4(0xD800 + floor(above / 0x400)) .. escape4(0xDC00 + above % 0x400)
end

local function utf8Length(code)
  if code < 0x80 then return 1 elseif code < 0x800 then return 2 elseif code < 0x10000 then return 3 end
  return 4
end

-- The UTF-8 sequence starting at `i` as one code point and its length in
-- units; nil when the units there are not a well-formed sequence.
local function utf8At(text, i, lead)
  local need, code, least
  if lead >= 0xC2 and lead <= 0xDF then
    need, code, least = 1, lead - 0xC0, 0x80
  elseif lead >= 0xE0 and lead <= 0xEF then
    need, code, least = 2, lead - 0xE0, 0x800
  elseif lead >= 0xF0 and lead <= 0xF4 then
    need, code, least = 3, lead - 0xF0, 0x10000
  else
    return nil
  end
  for k = 1, need do
    local unit = byte(text, i + k)
    if unit == nil or unit < 0x80 or unit > 0xBF then return nil end
    code = code * 64 + (unit - 0x80)
  end
  if code < least or code > 0x10FFFF or (code >= 0xD800 and code <= 0xDFFF) then return nil end
  return code, need + 1
end

-- Whether strings are Java strings (Kahlua: one element per UTF-16 unit, and
-- char takes units above 0xFF) rather than bytes (stock Lua). Told by what
-- the runtime does, not by the game's build.
local ok, wide = pcall(string.char, 0x100)
local UTF16_UNITS = ok and byte(wide) == 0x100
Json.UTF16_UNITS = UTF16_UNITS

-- The code point at `i` of a string whose unit there is not ASCII, and how
-- many units it takes. Java strings: each unit is a character, a surrogate
-- pair one character and a lone surrogate U+FFFD. Bytes: a UTF-8 sequence is
-- one character, any other byte the Latin-1 character of its value.
local function codeAt(text, i, unit)
  if UTF16_UNITS then
    if unit >= 0xD800 and unit <= 0xDBFF then
      local low = byte(text, i + 1)
      if low ~= nil and low >= 0xDC00 and low <= 0xDFFF then
        return 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00), 2
      end
      return 0xFFFD, 1
    end
    if unit >= 0xDC00 and unit <= 0xDFFF then return 0xFFFD, 1 end
    return unit, 1
  end
  local code, length = utf8At(text, i, unit)
  if code ~= nil then return code, length end
  return unit, 1
end

local ESCAPES = { [34] = '\\"', [92] = "\\\\", [10] = "\\n", [13] = "\\r", [9] = "\\t" }

-- `text` as a quoted JSON string, and its length in bytes once decoded as
-- UTF-8. <, > and & are escaped too, so no name can read as markup.
function Json.text(text)
  local parts, count, bytes = { '"' }, 1, 0
  local length, i, runStart = len(text), 1, 1
  while i <= length do
    local unit = byte(text, i)
    local piece, step
    if unit < 0x80 then
      bytes = bytes + 1
      step = 1
      if unit < 0x20 or unit == 60 or unit == 62 or unit == 38 then
        piece = ESCAPES[unit] or escape4(unit)
      elseif unit == 34 or unit == 92 then
        piece = ESCAPES[unit]
      end
    else
      local code
      code, step = codeAt(text, i, unit)
      bytes = bytes + utf8Length(code)
      piece = escapeCode(code)
    end
    if piece ~= nil then
      if runStart < i then
        count = count + 1
        parts[count] = sub(text, runStart, i - 1)
      end
      count = count + 1
      parts[count] = piece
      runStart = i + step
    end
    i = i + step
  end
  if runStart <= length then
    count = count + 1
    parts[count] = sub(text, runStart, length)
  end
  parts[count + 1] = '"'
  return table.concat(parts), bytes
end


-- A finite number rounded to thousandths (a millimetre of a map square),
-- built from whole numbers: Kahlua's formatting of doubles is not to be
-- relied on.
function Json.number(value)
  local scaled = floor(value * 1000 + 0.5)
  local sign = ""
  if scaled < 0 then
    sign, scaled = "-", -scaled
  end
  local whole = floor(scaled / 1000)
  local fraction = scaled - whole * 1000
  local text = sign .. format("%d", whole)
  if fraction == 0 then return text end
  local digits = hexDigit(floor(fraction / 100)) .. hexDigit(floor(fraction / 10) % 10) .. hexDigit(fraction % 10)
  while sub(digits, -1) == "0" do
    digits = sub(digits, 1, -2)
  end
  return text .. "." .. digits
end

-- Whole milliseconds (and other integers) never pass through tostring,
-- which may print a double in exponent form.
function Json.integer(value)
  return format("%d", floor(value))
end

return Json
