// A map marker: a titled point placed by a signed-in user, and its JSON.
#pragma once

#include <boost/json/fwd.hpp>
#include <string>

#include "internal/common/error.hpp"
#include "internal/common/json_writer.hpp"

namespace wardmere::api::markers {

// A titled point placed by a signed-in user. Its owner and the owner's faction
// at creation are kept beside it in the row, not in the record.
struct Marker {
  std::string ID;
  std::string Title;
  std::string Description;
  double X = 0;
  double Y = 0;
  double Z = 0;
  std::string Type;
  std::string Visibility;
};

// Members in declaration order; this is also the stored payload.
void writeJson(JsonWriter& writer, const Marker& marker);
// Unknown members are ignored; a member of the wrong JSON type fails.
Status decode(const boost::json::value& value, Marker& target);

// Title 1 to 120 bytes, description at most 2000 bytes, type at most 120
// bytes, coordinates that the game state would accept.
bool validMarker(const Marker& marker);

}  // namespace wardmere::api::markers
