// Who asks: the signed-in account or an anonymous viewer, and its JSON.
#pragma once

#include <optional>

#include "internal/auth/auth.hpp"
#include "internal/common/json_writer.hpp"

namespace wardmere::api {

// Who asks: the signed-in account, or none for an anonymous viewer.
using Viewer = std::optional<auth::User>;

inline bool isAdministrator(const Viewer& viewer) { return viewer && viewer->Role == "admin"; }

// The account object, or null for an anonymous viewer.
inline void writeViewer(JsonWriter& writer, const Viewer& viewer) {
  if (viewer) {
    auth::writeJson(writer, *viewer);
  } else {
    writer.null();
  }
}

}  // namespace wardmere::api
