// Appends JSON to a string with the project's byte-exact rules.
#include "internal/common/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "internal/common/utf8.hpp"

namespace wardmere {
namespace {

// True for the bytes copied as they are: printable ASCII other than the
// characters JSON or HTML safety require us to escape.
constexpr std::array<bool, 256> plainBytes = [] {
  // Bytes from 0x80 up stay false, which sends them to the UTF-8 decoding in appendJsonString.
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) table[static_cast<unsigned char>(c)] = false;
  return table;
}();

constexpr char hexDigits[] = "0123456789abcdef";

void appendEscapedAscii(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out.append("\\\""); return;
    case '\\': out.append("\\\\"); return;
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    default: {
      const char escape[6] = {'\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view value) {
  out.reserve(out.size() + value.size() + 2);
  out.push_back('"');
  const char* data = value.data();
  const std::size_t size = value.size();
  // Plain bytes are copied in runs rather than singly. For a<b the run "a" is flushed at the '<',
  // start moves past it to 2, and the final append copies "b".
  std::size_t start = 0;  // first byte not yet copied
  std::size_t i = 0;
  while (i < size) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (plainBytes[c]) {
      ++i;
      continue;
    }
    if (c < 0x80) {
      out.append(data + start, i - start);
      appendEscapedAscii(out, c);
      start = ++i;
      continue;
    }
    const utf8::Decoded decoded = utf8::decode(value, i);
    if (decoded.rune < 0) {
      out.append(data + start, i - start);
      out.append("\\ufffd");
      // Steps over one byte only, so that decoding resumes at the next and each invalid byte gets
      // its own escape.
      start = ++i;
      continue;
    }
    if (decoded.rune == 0x2028 || decoded.rune == 0x2029) {
      out.append(data + start, i - start);
      out.append(decoded.rune == 0x2028 ? "\\u2028" : "\\u2029");
      i += decoded.size;
      start = i;
      continue;
    }
    i += decoded.size;
  }
  out.append(data + start, size - start);
  out.push_back('"');
}

void appendJsonNumber(std::string& out, double value) {
  // The shortest round-trip digits come from the scientific form; the fixed
  // form is laid out from them so that large values read 123456789012345680000
  // rather than the exact binary value's digits.
  char buffer[32];
  const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const double magnitude = std::fabs(value);
  // Zero is kept out of the exponent form although it is below 1e-6; it is laid out as 0, or as -0
  // when the sign bit is set.
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    // "e-07" becomes "e-7"; positive exponents here always have two digits or more.
    const std::size_t length = static_cast<std::size_t>(end - buffer);
    // 1.5e-07 is written as 1.5e-7, whereas 1e-10 has no leading zero in its exponent and is
    // copied whole.
    if (buffer[length - 4] == 'e' && buffer[length - 3] == '-' && buffer[length - 2] == '0') {
      out.append(buffer, length - 2);
      out.push_back(buffer[length - 1]);
    } else {
      out.append(buffer, length);
    }
    return;
  }
  const char* cursor = buffer;
  if (*cursor == '-') out.push_back(*cursor++);
  char digits[24];
  std::size_t count = 0;
  // Collects the digits without the point, at most 17 for a shortest double. The loop relies on
  // the 'e' that to_chars writes for a finite value.
  for (; *cursor != 'e'; ++cursor) {
    if (*cursor != '.') digits[count++] = *cursor;
  }
  int exponent = 0;
  // from_chars does not accept a leading plus sign, so it is skipped.
  std::from_chars(cursor + 1 + (cursor[1] == '+'), end, exponent);
  // The three cases by example: 0.00123 has digits 123 and point -2, giving "0." then "00" then
  // "123"; 1500 has digits 15 and point 4, giving "15" then "00"; 12.5 has digits 125 and point 2,
  // giving "12", the point and "5".
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(digits, count);
  } else if (static_cast<std::size_t>(point) >= count) {
    out.append(digits, count);
    out.append(static_cast<std::size_t>(point) - count, '0');
  } else {
    out.append(digits, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits + point, count - static_cast<std::size_t>(point));
  }
}

void JsonWriter::beforeValue() {
  // The value after a key needs no comma, and key() has already marked the container as non-empty.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // At the top level nothing is separated, so consecutive values there would simply adjoin.
  if (nonEmpty_.empty()) return;
  if (nonEmpty_.back()) {
    out_.push_back(',');
  } else {
    nonEmpty_.back() = true;
  }
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  out_.push_back('{');
  nonEmpty_.push_back(false);
  return *this;
}

// Only the closed container's flag goes; the parent's was already set when this object began.
JsonWriter& JsonWriter::endObject() {
  nonEmpty_.pop_back();
  out_.push_back('}');
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  out_.push_back('[');
  nonEmpty_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  nonEmpty_.pop_back();
  out_.push_back(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  beforeValue();
  appendJsonString(out_, name);
  out_.push_back(':');
  // Set last, because the beforeValue call above would otherwise take the mark for its own and
  // drop the comma before this key.
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view value) {
  beforeValue();
  appendJsonString(out_, value);
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  beforeValue();
  // The longest int64, -9223372036854775808, takes 20 characters.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  beforeValue();
  appendJsonNumber(out_, value);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  beforeValue();
  out_.append(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  out_.append("null");
  return *this;
}

// The text is copied unchecked; an empty one would leave a key without a value.
JsonWriter& JsonWriter::raw(std::string_view json) {
  beforeValue();
  out_.append(json);
  return *this;
}

}  // namespace wardmere
