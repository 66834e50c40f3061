// Reading the game's snapshot and the stored world records from parsed JSON.
#pragma once

#include <boost/json/fwd.hpp>
#include <string_view>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/common/error.hpp"

namespace wardmere::api {

// Reading records from parsed JSON. Unknown members are ignored, absent or
// null members keep the target's value, and a member of the wrong JSON type
// fails the decode. A null value leaves the whole record as it is.
Status decode(const boost::json::value& value, Player& target);
Status decode(const boost::json::value& value, Death& target);
Status decode(const boost::json::value& value, Safehouse& target);
Status decode(const boost::json::value& value, Faction& target);
// `Server` becomes the value re-serialised; parseState keeps the bytes received.
Status decode(const boost::json::value& value, State& target);

// A JSON array of records; null leaves the list as it is.
template <typename T>
Status decodeList(const boost::json::value& value, std::vector<T>& target);

// Exactly one JSON value (then only white space) decoded as a State, with the
// `server` member kept as the raw text of the input.
Result<State> parseState(std::string_view text);

}  // namespace wardmere::api
