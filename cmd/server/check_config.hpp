// server -check-config: the configuration a start would load, shown before a restart.
#pragma once

#include <cstdio>
#include <string>

namespace wardmere::server {

// Reads the configuration as a start does, writes its effective values as YAML
// with the secrets masked, then every problem; the exit status: 0 when there
// is none, 1 otherwise.
int checkConfig(const std::string& path, std::FILE* out);

}  // namespace wardmere::server
