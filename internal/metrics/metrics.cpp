// The server's counters, gauges and histograms.
#include "internal/metrics/metrics.hpp"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <string_view>

#include "internal/version/version.hpp"

namespace wardmere::metrics {

namespace {

// Registers the server's metric families in one registry and offers small methods that each record
// one event. The constructor creates the families and their children and stores raw pointers to
// them; the registry owns the objects, so the pointers are good for as long as registry_ lives.
// The label arrays, the index() overloads and the pointer arrays in Metrics must keep one common
// order, or events are counted under the wrong label. The HTTP families are kept without children,
// because their labels depend on the route patterns that HttpRequests brings.
constexpr std::array<std::string_view, 2> roads{"bridge", "ingest"};
// In the order of Refusal, whose numeric value is the position here: Refusal::unauthorised is 2
// and selects "unauthorised".
constexpr std::array<std::string_view, 4> reasons{"invalid_json", "validation", "unauthorised", "persistence"};
constexpr std::array<std::string_view, 2> signInForms{"user", "team"};

// A snapshot is applied in milliseconds; the upper buckets catch a database
// that waits on a foreign lock.
const prometheus::Histogram::BucketBoundaries applyBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                            0.05,   0.1,   0.25,   0.5,   1,    2.5};

// Road::bridge selects roads[0], and the other value roads[1].
std::size_t index(Road road) { return road == Road::bridge ? 0 : 1; }
std::size_t index(SignIn form) { return form == SignIn::user ? 0 : 1; }
// Relies on Refusal counting up from 0 without gaps. A fifth value would index past the four
// entries of `reasons` and of each row in refused_, so all of them have to grow together.
std::size_t index(Refusal reason) { return static_cast<std::size_t>(reason); }

// The returned reference is to a family the registry owns, so it stays usable after this call but
// not beyond the registry.
prometheus::Family<prometheus::Counter>& counterFamily(prometheus::Registry& registry, const std::string& name,
                                                      const std::string& help) {
  return prometheus::BuildCounter().Name(name).Help(help).Register(registry);
}

// For metrics without labels: the empty label set gives the family's one child, which exists from
// now on and reads 0 until the first event.
prometheus::Counter& counter(prometheus::Registry& registry, const std::string& name, const std::string& help) {
  return counterFamily(registry, name, help).Add({});
}

// One child per sign-in form.
std::array<prometheus::Counter*, 2> bySignInForm(prometheus::Registry& registry, const std::string& name,
                                                 const std::string& help) {
  auto& family = counterFamily(registry, name, help);
  std::array<prometheus::Counter*, 2> children{};
  // Children are stored at the positions index(SignIn) returns, so callers can pick one without
  // touching labels.
  for (std::size_t i = 0; i < signInForms.size(); ++i) children[i] = &family.Add({{"form", std::string(signInForms[i])}});
  return children;
}

}  // namespace

// The registry is made in the initialiser list because everything in the body registers with it.
Metrics::Metrics() : registry_(std::make_unique<prometheus::Registry>()) {
  auto& registry = *registry_;
  // The information is in the labels, not the value. No pointer is kept, as nothing updates this
  // gauge later.
  prometheus::BuildGauge()
      .Name("wardmere_build_info")
      .Help("The version and commit the server was built from; always 1.")
      .Register(registry)
      .Add({{"version", std::string(version::Number())}, {"commit", std::string(version::Commit())}})
      .Set(1);

  auto& accepted = counterFamily(registry, "wardmere_snapshots_accepted_total", "Game snapshots applied, by road.");
  auto& refused = counterFamily(registry, "wardmere_snapshots_refused_total", "Game snapshots refused, by road and reason.");
  // Creates each combination up front, 2 accepted and 2 × 4 = 8 refused children, so that a reason
  // that has not occurred yet shows as 0 instead of being absent.
  for (std::size_t road = 0; road < roads.size(); ++road) {
    accepted_[road] = &accepted.Add({{"road", std::string(roads[road])}});
    for (std::size_t reason = 0; reason < reasons.size(); ++reason) {
      refused_[road][reason] = &refused.Add({{"road", std::string(roads[road])}, {"reason", std::string(reasons[reason])}});
    }
  }
  // The bucket boundaries go to Add and not to the builder, because they belong to each child of a
  // histogram family.
  applyDuration_ = &prometheus::BuildHistogram()
                        .Name("wardmere_snapshot_apply_duration_seconds")
                        .Help("Time to apply one game snapshot: the wait for the writer, the transaction, the publication.")
                        .Register(registry)
                        .Add({}, applyBuckets);

  bridgeTornReads_ = &counter(registry, "wardmere_bridge_torn_reads_total",
                              "State files caught half rewritten by the game and read again.");
  bridgeClockSkipped_ = &counter(registry, "wardmere_bridge_clock_skipped_total",
                                 "State files skipped for a stamp more than 15 seconds from the server's clock.");

  framesSent_ = &counter(registry, "wardmere_feed_frames_sent_total", "Event frames sent to live feed viewers.");
  viewersDropped_ = &counter(registry, "wardmere_feed_viewers_dropped_total",
                             "Live feed viewers dropped for falling too far behind: a full queue or a write past its deadline.");

  signInAttempts_ = bySignInForm(registry, "wardmere_sign_in_attempts_total", "Sign-in attempts, throttled ones included.");
  signInRefusals_ = bySignInForm(registry, "wardmere_sign_in_refusals_total", "Sign-in attempts refused for wrong credentials.");
  signInThrottled_ = bySignInForm(registry, "wardmere_sign_in_throttled_total",
                                  "Sign-in attempts refused with 429: too many from one address or at one account, or every password check busy.");

  catalogLoads_ = &counter(registry, "wardmere_catalog_loads_total", "Catalogs loaded and published.");
  catalogLoadErrors_ = &counter(registry, "wardmere_catalog_load_errors_total",
                                "Changed catalog files that could not be loaded; the catalog in force was kept.");

  httpRequests_ = &counterFamily(registry, "wardmere_http_requests_total",
                                 "HTTP requests answered, by route pattern and status class.");
  httpResponseBytes_ = &counterFamily(registry, "wardmere_http_response_bytes_total",
                                      "Body bytes of HTTP answers, by route pattern.");
  // Only the family is made here; HttpRequests passes the bucket boundaries when it adds the child
  // of each route group.
  httpRequestDuration_ = &prometheus::BuildHistogram()
                              .Name("wardmere_http_request_duration_seconds")
                              .Help("Time from a read request to its answer being ready, by route group.")
                              .Register(registry);
}

// Defined here and not in the header, where Registry is only forward-declared: unique_ptr needs
// the complete type to delete it.
Metrics::~Metrics() = default;

void Metrics::snapshotAccepted(Road road) { accepted_[index(road)]->Increment(); }

// Road first, then reason: Road::ingest with Refusal::validation increments refused_[1][1].
void Metrics::snapshotRefused(Road road, Refusal reason) { refused_[index(road)][index(reason)]->Increment(); }

void Metrics::snapshotApplied(std::chrono::steady_clock::duration took) {
  // Converts clock ticks to seconds, the unit of the metric's name and of applyBuckets: 3 ms is
  // observed as 0.003 and first counts in the 0.005 bucket.
  applyDuration_->Observe(std::chrono::duration<double>(took).count());
}

void Metrics::bridgeTornRead() { bridgeTornReads_->Increment(); }

void Metrics::bridgeClockSkipped() { bridgeClockSkipped_->Increment(); }

// Adds a whole batch in one update; a count of 0 leaves the total as it was.
void Metrics::framesSent(std::size_t count) { framesSent_->Increment(static_cast<double>(count)); }

void Metrics::viewerDropped() { viewersDropped_->Increment(); }

// Nothing here ties the three sign-in counters together. For attempts to include the throttled
// ones, as the help text says, the caller has to record the attempt as well as the throttling.
void Metrics::signInAttempted(SignIn form) { signInAttempts_[index(form)]->Increment(); }

void Metrics::signInRefused(SignIn form) { signInRefusals_[index(form)]->Increment(); }

void Metrics::signInThrottled(SignIn form) { signInThrottled_[index(form)]->Increment(); }

void Metrics::catalogLoaded() { catalogLoads_->Increment(); }

void Metrics::catalogLoadFailed() { catalogLoadErrors_->Increment(); }

}  // namespace wardmere::metrics
