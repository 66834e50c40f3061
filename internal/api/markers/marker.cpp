// A map marker: a titled point placed by a signed-in user, and its JSON.
#include "internal/api/markers/marker.hpp"

#include <boost/json.hpp>

#include "internal/api/models/models.hpp"
#include "internal/common/json_read.hpp"

namespace wardmere::api::markers {

namespace {

// These limits count bytes, not characters: a title of 60 two-byte UTF-8 letters is exactly at the
// limit.
constexpr std::size_t maxTitleBytes = 120;
constexpr std::size_t maxDescriptionBytes = 2000;
// The type is a label for the client's icon; without a bound a few markers
// could make every bootstrap as large as the bytes a client sends.
constexpr std::size_t maxTypeBytes = 120;

}  // namespace

// The keys must stay the same as those decode() reads, or a written marker would not read back.
void writeJson(JsonWriter& writer, const Marker& marker) {
  writer.beginObject();
  writer.key("id").string(marker.ID);
  writer.key("title").string(marker.Title);
  writer.key("description").string(marker.Description);
  writer.key("x").number(marker.X);
  writer.key("y").number(marker.Y);
  writer.key("z").number(marker.Z);
  writer.key("type").string(marker.Type);
  writer.key("visibility").string(marker.Visibility);
  writer.endObject();
}

Status decode(const boost::json::value& value, Marker& target) {
  // A JSON null succeeds and leaves the target as it was.
  if (value.is_null()) return {};
  const auto* object = value.if_object();
  if (object == nullptr) {
    return fail("json: cannot unmarshal " + std::string(json::typeName(value)) + " into value of type Marker");
  }
  // Each read runs only if the one before it succeeded, so `read` ends up holding the first error.
  // Fields read before that error stay changed in the target.
  Status read;
  (read = json::readString(*object, "id", target.ID)) && (read = json::readString(*object, "title", target.Title)) &&
      (read = json::readString(*object, "description", target.Description)) &&
      (read = json::readNumber(*object, "x", target.X)) && (read = json::readNumber(*object, "y", target.Y)) &&
      (read = json::readNumber(*object, "z", target.Z)) && (read = json::readString(*object, "type", target.Type)) &&
      (read = json::readString(*object, "visibility", target.Visibility));
  return read;
}

// The title is the only text that must not be empty; description and type may be.
bool validMarker(const Marker& marker) {
  return validCoord(marker.X, marker.Y, marker.Z) && !marker.Title.empty() && marker.Title.size() <= maxTitleBytes &&
         marker.Description.size() <= maxDescriptionBytes && marker.Type.size() <= maxTypeBytes;
}

}  // namespace wardmere::api::markers
