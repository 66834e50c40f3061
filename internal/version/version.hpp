// The program's version and the commit it was built from.
#pragma once

#include <string>
#include <string_view>

namespace wardmere::version {

// The project's version, as in the package name ("0.3.0").
std::string_view Number();
// The commit the program was built from: an abbreviated hash, "-dirty"
// appended when the build had uncommitted changes, or "unknown".
std::string_view Commit();
// What -version prints: "server 0.3.0 (commit 0123456789ab)" and a line feed.
std::string Line(std::string_view program);

}  // namespace wardmere::version
