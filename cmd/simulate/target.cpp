// Where the simulator posts its snapshots: a loopback address, never another host.
#include "cmd/simulate/target.hpp"

#include <boost/asio/ip/address.hpp>
#include <charconv>

namespace wardmere::simulate {
namespace {

std::unexpected<Error> refuse(std::string_view text) {
  return fail("refusing target \"" + std::string(text) +
              "\": simulate only feeds a server on this machine (127.0.0.1, ::1 or localhost)");
}

}  // namespace

Result<Target> parseTarget(std::string_view text) {
  std::string_view rest = text;
  if (rest.starts_with("http://")) rest.remove_prefix(7);
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(0, slash);

  std::string_view host;
  std::string_view port;
  if (rest.starts_with('[')) {
    const auto close = rest.find(']');
    // The bracket must be closed and followed at once by a colon, which the two substr calls below
    // rely on.
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      return fail("invalid target \"" + std::string(text) + "\": want host:port");
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    // The last colon is taken, so an address without brackets such as ::1:8080 splits into ::1 and
    // 8080.
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) return fail("invalid target \"" + std::string(text) + "\": want host:port");
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }

  unsigned number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // Reading has to stop at the very end of the text, or 80x would pass as 80.
  if (error != std::errc{} || end != port.data() + port.size() || number == 0 || number > 65535) {
    return fail("invalid target \"" + std::string(text) + "\": want a port from 1 to 65535");
  }

  Target target{.port = static_cast<std::uint16_t>(number)};
  // Mapped by hand, because make_address reads only literal addresses and would reject the name.
  if (host == "localhost") {
    target.host = "127.0.0.1";
    return target;
  }
  boost::system::error_code invalid;
  const auto address = boost::asio::ip::make_address(std::string(host), invalid);
  if (invalid || !address.is_loopback()) return refuse(text);
  target.host = address.to_string();
  return target;
}

}  // namespace wardmere::simulate
