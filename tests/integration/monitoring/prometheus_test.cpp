// Prometheus itself scrapes the server's metrics page on the ingest listener:
// the target is up, and the counters it stores move after a snapshot is
// ingested. Everything is read through Prometheus' own HTTP API.
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/integration/serving/client.hpp"
#include "tests/integration/serving/server_process.hpp"
#include "tests/support/process.hpp"

namespace wardmere {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::Process;
using testing::TempDir;

constexpr const char* prometheusProgram = "/usr/bin/prometheus";
constexpr const char* onePlayer = R"({"players":[{"id":"p1","username":"Ann","x":100,"y":200,"z":0,"alive":true}]})";

std::string percentEncoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

// Prometheus with a scrape job for `target`, its storage in `folder`,
// answering on a free loopback port.
class Prometheus {
 public:
  Prometheus(const TempDir& folder, const std::string& target) : address_(testing::freeAddress()) {
    const std::string config = folder.file("prometheus.yml");
    testing::writeTextFile(config,
                           "global:\n"
                           "  scrape_interval: 1s\n"
                           "  scrape_timeout: 1s\n"
                           "scrape_configs:\n"
                           "  - job_name: wardmere\n"
                           "    static_configs:\n"
                           "      - targets: ['" +
                               target + "']\n");
    process_ = std::make_unique<Process>(
        prometheusProgram, testing::ProcessOptions{{"--config.file=" + config,
                                                    "--storage.tsdb.path=" + folder.file("prometheus-data"),
                                                    "--web.listen-address=" + address_},
                                                   {},
                                                   folder.path()});
  }

  ~Prometheus() {
    if (process_->wait(0ms)) return;
    process_->signal(SIGTERM);
    if (!process_->wait(10s)) process_->signal(SIGKILL);
  }

  // The "data" member of an API answer; nullopt while Prometheus does not answer.
  std::optional<boost::json::value> api(const std::string& target) const {
    try {
      Client client(address_);
      const auto reply = client.request("GET", target);
      if (!reply || reply->status != 200) return std::nullopt;
      auto body = boost::json::parse(reply->body);
      if (body.at("status") != "success") return std::nullopt;
      return body.at("data");
    } catch (const std::exception&) {
      return std::nullopt;  // not listening yet
    }
  }

  // The value of an instant query's single series; nullopt when it has none.
  std::optional<double> query(const std::string& expression) const {
    const auto data = api("/api/v1/query?query=" + percentEncoded(expression));
    if (!data) return std::nullopt;
    const auto& result = data->at("result").as_array();
    if (result.size() != 1) return std::nullopt;
    return std::stod(std::string(result[0].at("value").as_array()[1].as_string()));
  }

  std::string log() const { return process_->err(); }

 private:
  std::string address_;
  std::unique_ptr<Process> process_;
};

// Asks until `holds` or the time is up.
bool eventually(const std::function<bool()>& holds, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (holds()) return true;
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

TEST(PrometheusTest, ScrapesTheMetricsPageAndSeesCountersMoveAfterAnIngest) {
  TempDir folder;
  testing::ServerProcess server(folder, {{"PZ_DEMO", "true"}});
  Prometheus prometheus(folder, server.ingest());

  // The target is scraped and healthy.
  std::string lastError;
  ASSERT_TRUE(eventually(
      [&] {
        const auto targets = prometheus.api("/api/v1/targets");
        if (!targets) return false;
        const auto& active = targets->at("activeTargets").as_array();
        if (active.size() != 1) return false;
        lastError = std::string(active[0].at("lastError").as_string());
        const std::string scrapeUrl(active[0].at("scrapeUrl").as_string());
        return active[0].at("health") == "up" && scrapeUrl == "http://" + server.ingest() + "/metrics";
      },
      60s))
      << "last scrape error: " << lastError << "\n" << prometheus.log();
  EXPECT_EQ(prometheus.query(R"(up{job="wardmere"})"), 1);
  // Before any snapshot the age already has a sample, counted from the start,
  // so an alert on it fires when the game never connects.
  EXPECT_GT(prometheus.query("wardmere_last_snapshot_age_seconds").value_or(-1), 0);
  EXPECT_GT(prometheus.query(R"(process_resident_memory_bytes{job="wardmere"})").value_or(0), 1 << 20);
  EXPECT_GT(prometheus.query(R"(process_open_fds{job="wardmere"})").value_or(0), 0);
  EXPECT_GT(prometheus.query(R"(process_start_time_seconds{job="wardmere"})").value_or(0), 1.6e9);
  EXPECT_GE(prometheus.query(R"(process_cpu_seconds_total{job="wardmere"})").value_or(-1), 0);
  ASSERT_TRUE(eventually([&] { return prometheus.query(R"(wardmere_snapshots_accepted_total{road="ingest"})") == 0; }, 20s));
  EXPECT_EQ(prometheus.query(R"(count(wardmere_build_info{job="wardmere"}))"), 1);

  ASSERT_EQ(server.postSnapshot(onePlayer), 200u);
  EXPECT_TRUE(eventually([&] { return prometheus.query(R"(wardmere_snapshots_accepted_total{road="ingest"})") == 1; }, 20s))
      << prometheus.log();
  EXPECT_EQ(prometheus.query(R"(wardmere_http_requests_total{route="/internal/pz/state",code="2xx"})"), 1);
  EXPECT_EQ(prometheus.query("wardmere_players_online"), 1);
  EXPECT_EQ(prometheus.query("wardmere_snapshot_apply_duration_seconds_count"), 1);
  EXPECT_EQ(prometheus.query(R"(wardmere_http_request_duration_seconds_count{group="ingest"})"), 1);
  // Each scrape is itself a request the page counts.
  EXPECT_GE(prometheus.query(R"(wardmere_http_requests_total{route="/metrics",code="2xx"})").value_or(0), 1);
}

// promtool, which comes with Prometheus, finds nothing to fault in the page:
// its format, names, types and help texts, with every family present.
TEST(PrometheusTest, PromtoolFindsThePageSound) {
  TempDir folder;
  testing::ServerProcess server(folder, {{"PZ_DEMO", "true"}});
  ASSERT_EQ(server.postSnapshot(onePlayer), 200u);
  const auto reply = Client(server.ingest()).request("GET", "/metrics");
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200u);
  for (const char* family : {"process_resident_memory_bytes", "process_cpu_seconds_total", "process_open_fds",
                             "process_start_time_seconds", "wardmere_http_request_duration_seconds_bucket",
                             "wardmere_last_snapshot_age_seconds"}) {
    EXPECT_NE(reply->body.find(std::string("\n") + family), std::string::npos) << family;
  }
  testing::writeTextFile(folder.file("page.txt"), reply->body);
  const auto checked = testing::runProcess(
      "/bin/sh", {{"-c", "exec /usr/bin/promtool check metrics < page.txt"}, {}, folder.path()});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out + checked.err, "");
}

}  // namespace
}  // namespace wardmere
