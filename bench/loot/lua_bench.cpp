// ParseTables (and the lexer alone) over a distribution file, in process.
//
//   loot_lua_bench <file> [Google Benchmark options]
//   loot_lua_bench --once <file>   reads and parses the file once, as a
//                                  process to time beside `luac5.4 -p <file>`
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "internal/loot/lua.hpp"

namespace {

// Shared by both benchmarks, whose signature has no place for an argument of their own. main fills
// it before they run, which keeps file reading out of the timings.
std::string source;

std::string readWhole(const char* path) {
  // Opening at the end makes tellg return the file's size; the seek back to the start must come
  // before the read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void BM_Lex(benchmark::State& state) {
  for (auto _ : state) {
    auto tokens = wardmere::loot::lex(source);
    // Keeps the compiler from dropping a result nobody reads. The result is destroyed within the
    // iteration, so freeing it is timed too.
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void BM_ParseTables(benchmark::State& state) {
  for (auto _ : state) {
    auto tables = wardmere::loot::ParseTables(source);
    benchmark::DoNotOptimize(tables);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

BENCHMARK(BM_Lex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTables)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--once") == 0) {
    source = readWhole(argv[2]);
    const auto tables = wardmere::loot::ParseTables(source);
    if (!tables) {
      std::fprintf(stderr, "%s\n", tables.error().text().c_str());
      return 1;
    }
    // A file that parses but yields no tables also counts as a failure, so a timed run cannot
    // succeed on empty work.
    return tables->tables.empty() ? 1 : 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file> [benchmark options] | --once <file>\n", argv[0]);
    return 2;
  }
  source = readWhole(argv[1]);
  std::printf("file: %s, %zu bytes\n", argv[1], source.size());
  // Initialize removes the options it knows from argv. The path stays there and is not rejected,
  // because unrecognized arguments are not checked.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
