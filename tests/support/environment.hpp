// Setting and clearing environment variables in tests, on any system.
#pragma once

#include <cstdlib>
#include <string>

namespace wardmere::testing {

inline void setEnvironment(const std::string& name, const std::string& value) {
#ifdef _WIN32
  // An empty value would remove the variable; tests mean "set but empty",
  // which Windows cannot hold, and the configuration treats both alike.
  _putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unsetEnvironment(const std::string& name) {
#ifdef _WIN32
  _putenv_s(name.c_str(), "");
#else
  ::unsetenv(name.c_str());
#endif
}

}  // namespace wardmere::testing
