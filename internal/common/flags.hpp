// A command-line option parser with the conventions of Go's flag package.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wardmere {

// A command-line option parser with the conventions of Go's flag package:
// -name value, -name=value, --name, bare boolean switches, parsing stops at the
// first non-option, -h/-help print the usage list.
class FlagSet {
 public:
  explicit FlagSet(std::string program) : program_(std::move(program)) {}

  void addString(std::string name, std::string* target, std::string defaultValue, std::string usage);
  void addBool(std::string name, bool* target, bool defaultValue, std::string usage);
  void addInt(std::string name, std::int64_t* target, std::int64_t defaultValue, std::string usage);
  // An option that may be given more than once: each value is appended.
  void addStrings(std::string name, std::vector<std::string>* target, std::string usage);

  enum class Outcome { parsed, help, invalid };
  // On help the usage goes to `out`; on a bad command line the message and the
  // usage go to `err`.
  Outcome parse(std::span<const std::string> arguments, std::FILE* out = stdout, std::FILE* err = stderr);
  // What a program exits with after `parse`: 0 after help, 2 after a bad
  // command line, nothing when it goes on.
  static std::optional<int> exitStatus(Outcome outcome);

  // "Usage of <program>:" and every option, its usage text and its default.
  std::string usage() const;
  const std::vector<std::string>& positional() const { return positional_; }
  // The options that were given on the command line, by name.
  bool wasSet(std::string_view name) const;

 private:
  enum class Kind { text, boolean, integer, texts };
  struct Flag {
    Kind kind;
    void* target;
    std::string defaultText;
    std::string usage;
    bool set = false;
  };
  // Returns an empty text on success, else the parser's message.
  std::string assign(const std::string& name, Flag& flag, std::string_view value);

  std::string program_;
  std::map<std::string, Flag, std::less<>> flags_;
  std::vector<std::string> positional_;
};

// Go's %q: the value in double quotes with backslash escapes.
std::string quote(std::string_view value);

}  // namespace wardmere
