// A loopback WebSocket client for the feed's tests, reading in a thread of its own as a browser does.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wardmere::feed_testing {

struct Handshake {
  std::optional<std::string> origin;  // no Origin header when absent
  std::string cookie;                 // no Cookie header when empty
  std::string protocols;              // Sec-WebSocket-Protocol; none when empty
  bool deflate = false;               // offers permessage-deflate and inflates what comes compressed
};

// A WebSocket client over loopback (Beast). Once reading, a thread of its own
// reads every message into a queue and answers pings, as a browser does; a
// client that is not reading answers nothing.
class FeedClient {
 public:
  FeedClient(const std::string& address, const Handshake& handshake, bool reading = true);
  ~FeedClient();
  FeedClient(const FeedClient&) = delete;
  FeedClient& operator=(const FeedClient&) = delete;

  // 101 when upgraded, else the refusal's status.
  unsigned status() const { return status_; }
  const std::string& refusalBody() const { return refusalBody_; }
  // A header of the server's answer to the handshake; empty when absent.
  std::string answerHeader(const std::string& name) const;

  void startReading();
  void send(const std::string& text);
  // The next text message (line feed included); nullopt when the connection
  // closed or nothing came within `timeout`.
  std::optional<std::string> next(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True when the server ends the connection within `timeout`; messages that
  // arrive first are skipped.
  bool closedWithin(std::chrono::milliseconds timeout);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  unsigned status_ = 0;
  std::string refusalBody_;
  std::vector<std::pair<std::string, std::string>> answerHeaders_;
};

}  // namespace wardmere::feed_testing
