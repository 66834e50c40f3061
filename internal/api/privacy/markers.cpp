// Who sees a stored marker: the one audience it belongs to.
#include "internal/api/privacy/markers.hpp"

namespace wardmere::api::privacy {

namespace {

// Each kind's prefix is its own, so two audiences never share a key.
constexpr std::string_view everybody = "public";
constexpr std::string_view administrators = "admins";
constexpr std::string_view factionPrefix = "faction:";
constexpr std::string_view ownerPrefix = "private:";

std::string prefixed(std::string_view prefix, std::string_view value) {
  std::string key(prefix);
  key += value;
  return key;
}

}  // namespace

std::string audienceOf(std::string_view visibility, std::string_view ownerID, std::string_view faction) {
  if (visibility == "public") return std::string(everybody);
  if (visibility == "faction" && !faction.empty()) return prefixed(factionPrefix, faction);
  if (visibility == "private") return prefixed(ownerPrefix, ownerID);
  return std::string(administrators);
}

std::vector<std::string> audiencesOf(const Viewer& viewer) {
  std::vector<std::string> audiences{std::string(everybody)};
  if (!viewer) return audiences;
  if (!viewer->Faction.empty()) audiences.push_back(prefixed(factionPrefix, viewer->Faction));
  audiences.push_back(prefixed(ownerPrefix, viewer->ID));
  return audiences;
}

}  // namespace wardmere::api::privacy
