// Writes any parsed JSON value back out through the project's writer.
#include "internal/common/json_value.hpp"

#include <boost/json.hpp>

namespace wardmere::json {

void writeJsonValue(JsonWriter& writer, const boost::json::value& value) {
  namespace js = boost::json;
  switch (value.kind()) {
    case js::kind::null: writer.null(); break;
    case js::kind::bool_: writer.boolean(value.get_bool()); break;
    case js::kind::int64: writer.integer(value.get_int64()); break;
    case js::kind::uint64: writer.number(static_cast<double>(value.get_uint64())); break;
    case js::kind::double_: writer.number(value.get_double()); break;
    case js::kind::string: writer.string(value.get_string()); break;
    case js::kind::array:
      writer.beginArray();
      for (const js::value& element : value.get_array()) writeJsonValue(writer, element);
      writer.endArray();
      break;
    case js::kind::object:
      writer.beginObject();
      for (const auto& member : value.get_object()) {
        writer.key(member.key());
        writeJsonValue(writer, member.value());
      }
      writer.endObject();
      break;
  }
}

}  // namespace wardmere::json
