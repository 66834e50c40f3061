// Appends JSON to a string with the project's byte-exact rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wardmere {

// Appends JSON to a string with the project's byte-exact rules: <, > and & and
// U+2028/U+2029 escaped, invalid UTF-8 replaced by U+FFFD, doubles in their
// shortest round-trip form. Commas between members and elements are automatic.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view value);
  JsonWriter& integer(std::int64_t value);
  JsonWriter& number(double value);  // must be finite
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // Inserts already encoded JSON as one value.
  JsonWriter& raw(std::string_view json);

  std::string& out() { return out_; }

 private:
  void beforeValue();

  std::string& out_;
  // One entry per open container: true once it holds a member or element.
  std::vector<bool> nonEmpty_;
  bool afterKey_ = false;
};

void appendJsonString(std::string& out, std::string_view value);
void appendJsonNumber(std::string& out, double value);

}  // namespace wardmere
