// Temporary folders, small files and the paths of the project's programs, for tests on any system.
#pragma once

#include <filesystem>
#include <string>

namespace wardmere::testing {

// The path of a program built by this project (in the build's bin folder).
std::string programPath(const std::string& name);

// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Creates the missing folders on the way; throws when the file cannot be written.
void writeTextFile(const std::filesystem::path& path, const std::string& text);
std::string readTextFile(const std::filesystem::path& path);

}  // namespace wardmere::testing
