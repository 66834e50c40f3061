// Decoding records and lists of records from parsed JSON, for every area's own `decode` overloads.
#pragma once

#include <fmt/format.h>

#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/common/json_read.hpp"

namespace wardmere::json {

// The object to read members from; null when the value is JSON null.
inline Result<const boost::json::object*> objectOf(const boost::json::value& value, std::string_view record) {
  if (value.is_null()) return nullptr;
  if (const auto* object = value.if_object()) return object;
  return fail(fmt::format("json: cannot unmarshal {} into value of type {}", typeName(value), record));
}

inline Status decodeElement(const boost::json::value& value, std::string& target) {
  if (const auto* text = value.if_string()) {
    target.assign(text->data(), text->size());
    return {};
  }
  if (value.is_null()) return {};
  return fail(fmt::format("json: cannot unmarshal {} into value of type string", typeName(value)));
}

// A record: its area's `decode`, found by the record's namespace.
template <typename T>
Status decodeElement(const boost::json::value& value, T& target) {
  return decode(value, target);
}

template <typename T>
Status decodeArray(const boost::json::array& array, std::vector<T>& target) {
  std::vector<T> list(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (auto decoded = decodeElement(array[i], list[i]); !decoded) return decoded;
  }
  target = std::move(list);
  return {};
}

// A list member: absent or null keeps the target, an array replaces it.
template <typename List>
Status readList(const boost::json::object& object, std::string_view name, std::string_view type, List& target) {
  const auto* member = object.if_contains(name);
  if (member == nullptr || member->is_null()) return {};
  const auto* array = member->if_array();
  if (array == nullptr) return fail(fieldTypeError(*member, name, type));
  if constexpr (requires { target.emplace(); }) {
    typename List::value_type list;
    if (auto decoded = decodeArray(*array, list); !decoded) return decoded;
    target = std::move(list);
    return {};
  } else {
    return decodeArray(*array, target);
  }
}

// A JSON array of records; null leaves the list as it is.
template <typename T>
Status decodeList(const boost::json::value& value, std::vector<T>& target) {
  if (value.is_null()) return {};
  const auto* array = value.if_array();
  if (array == nullptr) return fail(fmt::format("json: cannot unmarshal {} into value of type list", typeName(value)));
  return decodeArray(*array, target);
}

// Runs the readers in order and stops at the first failure.
template <typename... Steps>
Status all(Steps&&... steps) {
  Status result;
  ((result = steps()) && ...);
  return result;
}

}  // namespace wardmere::json
