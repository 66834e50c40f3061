// The sign-in routes' request bodies.
#include "internal/api/team/bodies.hpp"

#include <boost/json.hpp>

#include "internal/common/json_read.hpp"

namespace wardmere::api::team {

namespace {

// The members to read; null when the value is JSON null (nothing to read).
Result<const boost::json::object*> objectOf(const boost::json::value& value, std::string_view record) {
  // A null pointer here is still a success, distinct from the error below, so both decode
  // overloads test for the error first and for the pointer second.
  if (value.is_null()) return nullptr;
  if (const auto* object = value.if_object()) return object;
  return fail("json: cannot unmarshal " + std::string(json::typeName(value)) + " into value of type " +
              std::string(record));
}

}  // namespace

Status decode(const boost::json::value& value, Credentials& target) {
  auto object = objectOf(value, "credentials");
  if (!object) return fail(object.error());
  // JSON null succeeds and leaves the target as the caller made it: freshly built credentials stay
  // two empty strings.
  if (*object == nullptr) return {};
  // The target is filled member by member. When the password fails to read, the username may
  // already be set, so a target is not to be used after an error.
  if (auto read = json::readString(**object, "username", target.Username); !read) return read;
  return json::readString(**object, "password", target.Password);
}

Status decode(const boost::json::value& value, TeamAccess& target) {
  auto object = objectOf(value, "team access");
  if (!object) return fail(object.error());
  if (*object == nullptr) return {};
  if (auto read = json::readString(**object, "code", target.Code); !read) return read;
  return json::readBool(**object, "remember", target.Remember);
}

}  // namespace wardmere::api::team
