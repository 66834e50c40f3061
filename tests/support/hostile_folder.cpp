// The entries of a hostile folder, made with the system's own calls.
#include "tests/support/hostile_folder.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace wardmere::testing {
namespace {

// A relative target is resolved from the folder that holds the link, not from the working
// directory, and it need not exist.
void link(const std::string& target, const std::string& at) { std::filesystem::create_symlink(target, at); }

void require(bool done, const std::string& what) {
  if (!done) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A socket's name stays on disk after the socket is closed.
void makeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that the closing NUL fits too: with the 108 bytes of Linux the longest path
  // is 107.
  require(path.size() < sizeof address.sun_path, "socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  require(fd >= 0, "socket");
  // The result is kept and checked after the close, so a failed bind does not leak the descriptor.
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  require(bound, "bind " + path);
}

}  // namespace

// root_ is built from folder_, so folder_ must stay declared before it in the class.
HostileFolder::HostileFolder() : root_(folder_.file("files")) {
  namespace fs = std::filesystem;
  fs::create_directories(root_ + "/a");
  fs::create_directories(root_ + "/folder.png");
  writeTextFile(root_ + "/a/b.png", contents);
  writeTextFile(folder_.file("secret.png"), "secret");
  const auto at = [this](const std::string& name) { return root_ + "/" + name; };

  link("a/b.png", at("inside.png"));
  link("a", at("set"));
  link("inside.png", at("chain.png"));
  link("../a/b.png", at("a/up.png"));
  // Leaves the root and comes back, so it is listed as refused although it ends at a/b.png;
  // a/up.png climbs only from a to the root and is served.
  link("../files/a/b.png", at("climb.png"));
  link("/etc/passwd", at("passwd.png"));
  link(root_ + "/a/b.png", at("absolute.png"));
  link("../secret.png", at("out.png"));
  // Points at the parent of the root, so outset/secret.png names the file written beside it.
  link("..", at("outset"));
  link("loop.png", at("loop.png"));
  link("none.png", at("dangling.png"));
  link("/dev/null", at("null.png"));
  // A plain open of a FIFO for reading blocks until a writer comes, so a server that tried it
  // could hang.
  require(::mkfifo(at("fifo.png").c_str(), 0644) == 0, "mkfifo");
  link("fifo.png", at("fifo-link.png"));
  makeSocket(at("socket.png"));

  entries_ = {
      {"a/b.png", Served::file},          {"inside.png", Served::file},    {"set/b.png", Served::file},
      {"chain.png", Served::file},        {"a/up.png", Served::file},      {"climb.png", Served::refused},
      {"passwd.png", Served::refused},    {"absolute.png", Served::refused}, {"out.png", Served::refused},
      {"outset/secret.png", Served::refused}, {"loop.png", Served::refused}, {"dangling.png", Served::missing},
      {"null.png", Served::refused},      {"fifo.png", Served::refused},   {"fifo-link.png", Served::refused},
      {"socket.png", Served::refused},    {"folder.png", Served::directory}, {"a/b.png/c.png", Served::missing},
      {"none/b.png", Served::missing},
  };
  // Making a device takes a privilege that a test may not have.
  if (::mknod(at("device.png").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0) {
    // Listed only once the node exists, since otherwise the name would be missing rather than
    // refused.
    entries_.push_back({"device.png", Served::refused});
  }
}

}  // namespace wardmere::testing
