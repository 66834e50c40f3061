// The server's counters, gauges and histograms.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace prometheus {
class Counter;
class Histogram;
class Registry;
template <typename T>
class Family;
}  // namespace prometheus

namespace wardmere::metrics {

// Where a snapshot came from: the state file or the ingest endpoint.
enum class Road { bridge, ingest };
// Why a snapshot was refused.
enum class Refusal { invalidJson, validation, unauthorised, persistence };
// Which sign-in form was used: an account's password or the team code.
enum class SignIn { user, team };

// What is read from the live world when the page is scraped.
struct Live {
  // Since the last live snapshot was applied, or since the start when none
  // has been, so that a game that never connects shows as a growing age.
  std::chrono::duration<double> lastSnapshotAge{0};
  std::size_t playersOnline = 0;
  std::size_t feedViewers = 0;
  std::size_t catalogPOIs = 0;
  std::uint64_t databaseErrors = 0;
};

// The server's metrics, named "wardmere_*". Every labelled child is looked up
// once, here, so that recording is an atomic update and never takes a lock.
class Metrics {
 public:
  Metrics();
  ~Metrics();
  Metrics(const Metrics&) = delete;
  Metrics& operator=(const Metrics&) = delete;

  void snapshotAccepted(Road road);
  void snapshotRefused(Road road, Refusal reason);
  void snapshotApplied(std::chrono::steady_clock::duration took);
  // A state file caught while the game rewrote it, and read again.
  void bridgeTornRead();
  // A state file skipped for a stamp too far from the server's clock.
  void bridgeClockSkipped();

  void framesSent(std::size_t count);
  void viewerDropped();

  void signInAttempted(SignIn form);
  void signInRefused(SignIn form);
  void signInThrottled(SignIn form);

  void catalogLoaded();
  void catalogLoadFailed();

  // The family of HTTP requests by route and status class, and that of the
  // answers' body bytes by route (see HttpRequests).
  prometheus::Family<prometheus::Counter>& httpRequests() { return *httpRequests_; }
  prometheus::Family<prometheus::Counter>& httpResponseBytes() { return *httpResponseBytes_; }
  // The time handlers take, by route group.
  prometheus::Family<prometheus::Histogram>& httpRequestDuration() { return *httpRequestDuration_; }

  // The page in the Prometheus text format: every family recorded so far and
  // those read from `live`.
  std::string expose(const Live& live) const;

 private:
  std::unique_ptr<prometheus::Registry> registry_;
  std::array<prometheus::Counter*, 2> accepted_{};
  // By road, then reason.
  std::array<std::array<prometheus::Counter*, 4>, 2> refused_{};
  prometheus::Histogram* applyDuration_ = nullptr;
  prometheus::Counter* bridgeTornReads_ = nullptr;
  prometheus::Counter* bridgeClockSkipped_ = nullptr;
  prometheus::Counter* framesSent_ = nullptr;
  prometheus::Counter* viewersDropped_ = nullptr;
  std::array<prometheus::Counter*, 2> signInAttempts_{};
  std::array<prometheus::Counter*, 2> signInRefusals_{};
  std::array<prometheus::Counter*, 2> signInThrottled_{};
  prometheus::Counter* catalogLoads_ = nullptr;
  prometheus::Counter* catalogLoadErrors_ = nullptr;
  prometheus::Family<prometheus::Counter>* httpRequests_ = nullptr;
  prometheus::Family<prometheus::Counter>* httpResponseBytes_ = nullptr;
  prometheus::Family<prometheus::Histogram>* httpRequestDuration_ = nullptr;
};

// The Content-Type of the exposition.
inline constexpr const char* contentType = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace wardmere::metrics
