// A command-line option parser with the conventions of Go's flag package.
#include "internal/common/flags.hpp"

#include <limits>
#include <stdexcept>

#include "internal/common/utf8.hpp"
#include "internal/common/ascii.hpp"

namespace wardmere {
namespace {

// The set strconv.ParseBool accepts.
bool parseBool(std::string_view text, bool& value) {
  // Matching is exact, so mixed spellings such as "tRUE" or words such as "yes" are refused, and
  // `value` is left untouched then.
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return value = true, true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    // The comma expression stores false and returns true: the result says whether the text was
    // understood, not what it meant.
    if (text == no) return value = false, true;
  }
  return false;
}

// Underscores may only separate digits (or follow a base prefix).
bool underscoresOk(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  // The scan needs only the kind of the previous character. "1_000" passes; "_1" fails at the
  // start, "1__0" at the second underscore, and "1_" at the final test.
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
  std::size_t i = 0;
  bool hex = false;
  if (text.size() >= 2 && text[0] == '0' && (ascii::lower(text[1]) == 'b' || ascii::lower(text[1]) == 'o' || ascii::lower(text[1]) == 'x')) {
    i = 2;
    // The prefix counts as a digit, which is what lets "0x_1F" through.
    saw = '0';
    hex = ascii::lower(text[1]) == 'x';
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || (hex && ascii::lower(c) >= 'a' && ascii::lower(c) <= 'f')) {
      saw = '0';
    } else if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
    } else {
      if (saw == '_') return false;
      saw = '!';
    }
  }
  return saw != '_';
}

// strconv.ParseInt(text, 0, 64): optional sign, 0x/0o/0b/0 prefixes,
// underscores between digits. Returns the failure as Go's flag package words it.
std::string parseInt(std::string_view text, std::int64_t& value) {
  // Keeps the sign and base prefix, which the underscore check needs to see and which are cut off
  // `text` below.
  const std::string_view whole = text;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return "parse error";
  unsigned base = 10;
  if (text[0] == '0') {
    // Three characters are required so that a prefix has something after it. A bare "0x" falls to
    // the octal branch, where the x is refused as a digit.
    if (text.size() >= 3 && ascii::lower(text[1]) == 'x') {
      base = 16, text.remove_prefix(2);
    } else if (text.size() >= 3 && ascii::lower(text[1]) == 'o') {
      base = 8, text.remove_prefix(2);
    } else if (text.size() >= 3 && ascii::lower(text[1]) == 'b') {
      base = 2, text.remove_prefix(2);
    } else {
      // A leading zero means octal: "017" is 15 and "08" is a parse error. A plain "0" leaves
      // nothing to loop over and stays zero.
      base = 8, text.remove_prefix(1);
    }
  }
  std::uint64_t magnitude = 0;
  bool underscores = false;
  for (char c : text) {
    unsigned digit = 0;
    if (c == '_') {
      underscores = true;
      // Underscores are skipped here and their placement is judged once after the loop.
      continue;
    }
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (ascii::lower(c) >= 'a' && ascii::lower(c) <= 'z') {
      // Letters up to z get values 10 to 35; the comparison with the base then refuses those that
      // do not belong, such as g in hexadecimal.
      digit = static_cast<unsigned>(ascii::lower(c) - 'a' + 10);
    } else {
      return "parse error";
    }
    if (digit >= base) return "parse error";
    // Tested before multiplying, since unsigned arithmetic would wrap silently. In base 10,
    // 1844674407370955161 may still take the digit 5 but not 6.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return "value out of range";
    magnitude = magnitude * base + digit;
  }
  if (underscores && !underscoresOk(whole)) return "parse error";
  constexpr std::uint64_t signBit = std::uint64_t{1} << 63;
  // The negative side reaches one further: -9223372036854775808 is accepted, while the same number
  // without its sign is out of range.
  if (magnitude > (negative ? signBit : signBit - 1)) return "value out of range";
  // Negating as unsigned avoids signed overflow for the lowest value, whose magnitude does not fit
  // in an int64_t.
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return {};
}

// The Unicode code points strconv.IsPrint rejects: controls, spaces other than
// U+0020, format characters, separators, private use and non-characters.
// Unassigned code points count as printable.
bool isPrint(std::int32_t rune) {
  struct Range {
    std::int32_t low, high;
  };
  // The ranges must stay ascending and disjoint, because the search below stops at the first one
  // that starts beyond the rune.
  static constexpr Range hidden[] = {
      {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
      {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},
      {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
      {0x3000, 0x3000},   {0xD800, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
      {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF},
  };
  // The mask drops the plane and the lowest bit, so U+FFFE, U+1FFFF and their like need no rows in
  // the table.
  if ((rune & 0xFFFE) == 0xFFFE) return false;  // U+xFFFE and U+xFFFF in every plane
  for (const Range& range : hidden) {
    // U+00E9 passes the first three ranges, lies below 0x0600 and is therefore printable.
    if (rune < range.low) return true;
    if (rune <= range.high) return false;
  }
  return true;
}

constexpr char hexDigits[] = "0123456789abcdef";

// Writes exactly `digits` digits, highest first and padded with zeros: 0x1F with 4 digits gives
// 001f. Higher bits that do not fit are dropped.
void appendHex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(hexDigits[(value >> shift) & 0xF]);
}

}  // namespace

// Walks the text one code point at a time, copying printable ones as they are and escaping the
// rest, so the result stays on one line.
std::string quote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < value.size();) {
    const utf8::Decoded decoded = utf8::decode(value, i);
    // A byte that does not decode is shown as \x and two digits. Stepping one byte lets decoding
    // pick up again right behind it.
    if (decoded.rune < 0) {
      out.append("\\x");
      appendHex(out, static_cast<unsigned char>(value[i]), 2);
      ++i;
      continue;
    }
    const std::int32_t rune = decoded.rune;
    if (rune == '"' || rune == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(rune));
    } else if (isPrint(rune)) {
      // Copies the original bytes, so a multi-byte character stays as it was given.
      out.append(value.substr(i, decoded.size));
    } else {
      switch (rune) {
        case '\a': out.append("\\a"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\v': out.append("\\v"); break;
        default:
          if (rune < ' ' || rune == 0x7F) {
            out.append("\\x");
            appendHex(out, static_cast<std::uint32_t>(rune), 2);
          } else if (rune < 0x10000) {
            out.append("\\u");
            appendHex(out, static_cast<std::uint32_t>(rune), 4);
          } else {
            out.append("\\U");
            appendHex(out, static_cast<std::uint32_t>(rune), 8);
          }
      }
    }
    i += decoded.size;
  }
  out.push_back('"');
  return out;
}

// The target gets its default at once, so it holds a value even if the option is not given. The
// set keeps the bare pointer, so the target must outlive every later parse.
void FlagSet::addString(std::string name, std::string* target, std::string defaultValue, std::string usage) {
  *target = defaultValue;
  // emplace keeps the first definition when the name is taken; a second one is a programming
  // mistake and throws instead of returning an Error.
  if (!flags_.emplace(name, Flag{Kind::text, target, std::move(defaultValue), std::move(usage)}).second) {
    throw std::logic_error(program_ + " flag redefined: " + name);
  }
}

void FlagSet::addBool(std::string name, bool* target, bool defaultValue, std::string usage) {
  *target = defaultValue;
  // The default is kept as text because usage() compares it with "true" to decide whether to print
  // it.
  if (!flags_.emplace(name, Flag{Kind::boolean, target, defaultValue ? "true" : "false", std::move(usage)}).second) {
    throw std::logic_error(program_ + " flag redefined: " + name);
  }
}

void FlagSet::addInt(std::string name, std::int64_t* target, std::int64_t defaultValue, std::string usage) {
  *target = defaultValue;
  if (!flags_.emplace(name, Flag{Kind::integer, target, std::to_string(defaultValue), std::move(usage)}).second) {
    throw std::logic_error(program_ + " flag redefined: " + name);
  }
}

void FlagSet::addStrings(std::string name, std::vector<std::string>* target, std::string usage) {
  // A list starts empty and has no default text, so usage() prints none for it.
  target->clear();
  if (!flags_.emplace(name, Flag{Kind::texts, target, "", std::move(usage)}).second) {
    throw std::logic_error(program_ + " flag redefined: " + name);
  }
}

// `kind` tells what type the untyped target points to. The add methods set the two together, and
// each cast here must match the pointer type they took.
std::string FlagSet::assign(const std::string& name, Flag& flag, std::string_view value) {
  switch (flag.kind) {
    case Kind::text:
      *static_cast<std::string*>(flag.target) = std::string(value);
      break;
    case Kind::texts:
      static_cast<std::vector<std::string>*>(flag.target)->emplace_back(value);
      break;
    case Kind::boolean: {
      bool parsed = false;
      // Parsing goes into a local first, so a bad value leaves the target as it was.
      if (!parseBool(value, parsed)) return "invalid boolean value " + quote(value) + " for -" + name + ": parse error";
      *static_cast<bool*>(flag.target) = parsed;
      break;
    }
    case Kind::integer: {
      std::int64_t parsed = 0;
      if (std::string problem = parseInt(value, parsed); !problem.empty()) {
        return "invalid value " + quote(value) + " for flag -" + name + ": " + problem;
      }
      *static_cast<std::int64_t*>(flag.target) = parsed;
      break;
    }
  }
  // Reached only when the value was accepted; wasSet() reports this mark.
  flag.set = true;
  return {};
}

std::optional<int> FlagSet::exitStatus(Outcome outcome) {
  switch (outcome) {
    case Outcome::help:
      return 0;
    case Outcome::invalid:
      return 2;
    case Outcome::parsed:
      break;
  }
  return std::nullopt;
}

// Handles the arguments from left to right and assigns as it goes, so options before a bad one
// have already changed their targets when it returns `invalid`.
FlagSet::Outcome FlagSet::parse(std::span<const std::string> arguments, std::FILE* out, std::FILE* err) {
  positional_.clear();
  const auto invalid = [&](const std::string& message) {
    std::fputs(message.c_str(), err);
    std::fputc('\n', err);
    std::fputs(usage().c_str(), err);
    return Outcome::invalid;
  };
  std::size_t next = 0;
  while (next < arguments.size()) {
    const std::string& argument = arguments[next];
    // An empty argument or a lone "-" counts as a non-option and ends the options too.
    if (argument.size() < 2 || argument[0] != '-') break;
    std::size_t dashes = 1;
    if (argument[1] == '-') {
      dashes = 2;
      if (argument.size() == 2) {  // "--" ends the options
        ++next;
        break;
      }
    }
    std::string_view name = std::string_view(argument).substr(dashes);
    // Refuses forms such as "---x" and "-=5", which leave no usable name.
    if (name.empty() || name[0] == '-' || name[0] == '=') return invalid("bad flag syntax: " + argument);
    ++next;

    bool hasValue = false;
    std::string_view value;
    // Splits at the first equals sign, so "-a=b=c" gives a the value "b=c". "-a=" gives an empty
    // value, which still counts as given.
    if (const std::size_t equals = name.find('=', 1); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasValue = true;
    }
    const std::string flagName(name);
    const auto found = flags_.find(flagName);
    if (found == flags_.end()) {
      // Reached only when the name is not registered, so a program may define its own "h" or
      // "help".
      if (name == "help" || name == "h") {
        std::fputs(usage().c_str(), out);
        return Outcome::help;
      }
      return invalid("flag provided but not defined: -" + flagName);
    }
    Flag& flag = found->second;
    if (flag.kind == Kind::boolean) {
      // "-v false" therefore turns v on and leaves "false" as the first positional argument;
      // switching it off takes "-v=false".
      if (!hasValue) value = "true";  // a bare switch never takes the next argument
    } else if (!hasValue) {
      if (next == arguments.size()) return invalid("flag needs an argument: -" + flagName);
      // The next argument is taken whatever it looks like, so "-n -5" passes -5 and "--" can be a
      // value.
      value = arguments[next++];
    }
    if (std::string problem = assign(flagName, flag, value); !problem.empty()) return invalid(problem);
  }
  // `next` stands on the first non-option, or just past "--", which is not kept itself.
  positional_.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
  return Outcome::parsed;
}

// Options are listed in name order, as the map holds them, not in the order they were added.
std::string FlagSet::usage() const {
  std::string out = program_.empty() ? "Usage:\n" : "Usage of " + program_ + ":\n";
  for (const auto& [name, flag] : flags_) {
    std::string line = "  -" + name;
    // A back-quoted word in the usage names the value; otherwise the type does.
    std::string text = flag.usage;
    std::string valueName = flag.kind == Kind::text || flag.kind == Kind::texts ? "string" : flag.kind == Kind::integer ? "int" : "";
    // "read the `folder` given" shows the value as folder and prints the text without the quotes.
    // A single back-quote with no partner stays as it is.
    if (const std::size_t open = text.find('`'); open != std::string::npos) {
      if (const std::size_t close = text.find('`', open + 1); close != std::string::npos) {
        valueName = text.substr(open + 1, close - open - 1);
        text = text.substr(0, open) + valueName + text.substr(close + 1);
      }
    }
    if (!valueName.empty()) line += " " + valueName;
    // One-letter switches keep their usage on the same line.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    for (char c : text) {
      if (c == '\n') {
        // Indents continuation lines to line up with the first line of usage text.
        line += "\n    \t";
      } else {
        line.push_back(c);
      }
    }
    switch (flag.kind) {
      case Kind::text:
      case Kind::texts:
        // Defaults that are empty, false or zero are left out; string defaults are quoted so that
        // spaces and control characters show.
        if (!flag.defaultText.empty()) line += " (default " + quote(flag.defaultText) + ")";
        break;
      case Kind::boolean:
        if (flag.defaultText == "true") line += " (default true)";
        break;
      case Kind::integer:
        if (flag.defaultText != "0") line += " (default " + flag.defaultText + ")";
        break;
    }
    out += line;
    out.push_back('\n');
  }
  return out;
}

// True even when the given value equals the default, which the target alone cannot tell; an
// unknown name gives false.
bool FlagSet::wasSet(std::string_view name) const {
  const auto found = flags_.find(name);
  return found != flags_.end() && found->second.set;
}

}  // namespace wardmere
