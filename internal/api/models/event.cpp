// Live feed events, each encoded once as its frame.
#include "internal/api/models/models.hpp"

namespace wardmere::api {
namespace {

// Runs while the Event is still being constructed, so it may use Type and Data but not Frame.
std::string frame(const Event& event) {
  std::string out;
  JsonWriter writer(out);
  writeJson(writer, event);
  out += '\n';
  return out;
}

}  // namespace

void writeJson(JsonWriter& writer, const EventData& data) {
  std::visit(
      [&writer](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          writer.null();
        } else if constexpr (std::is_same_v<T, Player>) {
          writeJson(writer, value);
        } else if constexpr (std::is_same_v<T, PlayerRef>) {
          writer.beginObject().key("id").string(value.ID).endObject();
        } else {
          // RawJSON is the only alternative left here. Its text goes out unescaped, so it must
          // already be one valid JSON value or the whole frame is broken.
          writer.raw(value.Text);
        }
      },
      data);
}

void writeJson(JsonWriter& writer, const Event& event) {
  writer.beginObject();
  writer.key("type").string(event.Type);
  writer.key("data");
  writeJson(writer, event.Data);
  writer.endObject();
}

// Frame is declared last, so Type and Data are set when it is encoded.
Event::Event(std::string type, EventData data)
    : Type(std::move(type)), Data(std::move(data)), Frame(frame(*this)) {}

EventPtr makeEvent(std::string type, EventData data) {
  return std::make_shared<const Event>(std::move(type), std::move(data));
}

// For "factions" the frame is {"type":"world.updated","data":{"factions":true}} and a line feed.
EventPtr worldUpdated(std::string_view member) {
  std::string data;
  // The temporary writer fills the string in place and is gone by the end of this statement,
  // before the string is moved from.
  JsonWriter(data).beginObject().key(member).boolean(true).endObject();
  return makeEvent("world.updated", RawJSON{std::move(data)});
}

}  // namespace wardmere::api
