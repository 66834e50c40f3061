// Writes the Prometheus text page, the live values read at scrape time.
#include <prometheus/metric_family.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <sstream>

#include "internal/metrics/metrics.hpp"
#include "internal/metrics/process.hpp"

namespace wardmere::metrics {

namespace {

// Gathers the registry's metric families, appends figures taken from the live argument and from
// the process, and serializes them together as text. The helpers build families of one unlabelled
// sample, which expose adds to its own local list, so the registry keeps nothing of them. When the
// process figures cannot be read they are left out, and the rest of the page is still written.
prometheus::MetricFamily single(std::string name, std::string help, prometheus::MetricType type, double value) {
  prometheus::ClientMetric sample;
  // The value goes into the member that matches the type, because the serializer reads that member
  // for the type; put in the other one, it would show as 0.
  if (type == prometheus::MetricType::Counter) {
    sample.counter.value = value;
  } else {
    sample.gauge.value = value;
  }
  return {std::move(name), std::move(help), type, {sample}};
}

prometheus::MetricFamily gauge(std::string name, std::string help, double value) {
  return single(std::move(name), std::move(help), prometheus::MetricType::Gauge, value);
}

}  // namespace

// The live values are read at scrape time and never stored, so they cannot go
// stale between scrapes.
std::string Metrics::expose(const Live& live) const {
  auto families = registry_->Collect();
  families.push_back(gauge("wardmere_last_snapshot_age_seconds",
                           "Seconds since the last game snapshot was applied, or since the start when none has been.",
                           live.lastSnapshotAge.count()));
  families.push_back(gauge("wardmere_players_online", "Players in the live world.", static_cast<double>(live.playersOnline)));
  families.push_back(gauge("wardmere_feed_viewers", "Open live feed connections.", static_cast<double>(live.feedViewers)));
  families.push_back(gauge("wardmere_catalog_pois", "Points of interest in the catalog in force.",
                           static_cast<double>(live.catalogPOIs)));
  families.push_back(single("wardmere_database_errors_total", "Database calls that failed.",
                            prometheus::MetricType::Counter, static_cast<double>(live.databaseErrors)));
  // By the names every Prometheus client uses, so that the usual dashboards work.
  if (const auto process = readProcessFigures()) {
    families.push_back(gauge("process_resident_memory_bytes", "Resident memory size in bytes.", process->residentBytes));
    families.push_back(single("process_cpu_seconds_total", "Total user and system CPU time spent in seconds.",
                              prometheus::MetricType::Counter, process->cpuSeconds));
    // The descriptor count is optional on its own: without it this family is missing from the page
    // rather than shown as 0, and the other process figures remain.
    if (process->openDescriptors) {
      families.push_back(gauge("process_open_fds", "Number of open file descriptors.", *process->openDescriptors));
    }
    families.push_back(gauge("process_start_time_seconds", "Start time of the process since unix epoch in seconds.",
                             process->startTimeSeconds));
  }
  // Families are written in list order, so the registry's come first and the process figures last.
  std::ostringstream out;
  prometheus::TextSerializer().Serialize(out, families);
  return out.str();
}

}  // namespace wardmere::metrics
