// Parsing JSON and reading record members, with Go-style error texts.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/common/error.hpp"

namespace wardmere::json {

// Parses exactly one JSON value followed by nothing but white space.
// Errors: "EOF" for empty input, "unexpected EOF" for a value cut short and for
// anything after the value, otherwise the parser's message.
Result<boost::json::value> parseOne(std::string_view text);
// Parses the first JSON value and ignores whatever follows it.
Result<boost::json::value> parseFirst(std::string_view text);

// Member readers for decoding records. An absent member or JSON null leaves
// the target alone and returns success; a member of another JSON type fails with
// "json: cannot unmarshal <json type> into field <name> of type <type>".
Status readString(const boost::json::object& object, std::string_view name, std::string& target);
Status readInt(const boost::json::object& object, std::string_view name, std::int64_t& target);
Status readNumber(const boost::json::object& object, std::string_view name, double& target);
Status readBool(const boost::json::object& object, std::string_view name, bool& target);

// The JSON type name used in the messages above ("string", "number", "object", ...).
std::string_view typeName(const boost::json::value& value);

// "json: cannot unmarshal <json type> into field <field> of type <type>", for
// readers of members that the readers above do not cover.
Error fieldTypeError(const boost::json::value& value, std::string_view field, std::string_view type);

}  // namespace wardmere::json
