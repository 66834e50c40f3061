// A test folder holding, beside a regular file, every kind of entry that must not be served.
// A folder to serve files from, holding beside a regular file every kind of
// entry that must not be served: links out of it, a FIFO, a socket, a device.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace wardmere::testing {

enum class Served { file, missing, directory, refused };

struct FolderEntry {
  std::string name;  // relative to the folder
  Served served;
};

class HostileFolder {
 public:
  // Made in a fresh temporary folder; "secret.png" lies beside the folder.
  HostileFolder();

  const std::string& root() const { return root_; }
  // What every served name holds.
  static constexpr const char* contents = "tile";
  // Each name with what it is; a device only where the system lets a test make one.
  const std::vector<FolderEntry>& entries() const { return entries_; }
  std::string fifo() const { return "fifo.png"; }

 private:
  TempDir folder_;
  std::string root_;
  std::vector<FolderEntry> entries_;
};

}  // namespace wardmere::testing
