// Build-time tool: writes a C++ source holding the web client's files, their tags and compressed forms.
// Build-time tool: writes a C++ source holding every file below a folder (the
// web client's dist) as bytes, with each file's entity tag from its content
// hash and, for compressible files, its gzip and brotli forms at the best
// levels, for webClientFiles(). A missing folder gives an empty list. The
// output is only replaced when the folder's content changed, so an unchanged
// build neither compresses nor compiles anything.
//   embed_web_client SOURCE_DIR OUTPUT
#include <botan/hash.h>
#include <botan/hex.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "internal/http/compress.hpp"
#include "internal/http/content_type.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wardmere;

struct File {
  std::string name;  // "/"-separated, relative
  std::string data;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<File> listFiles(const fs::path& root) {
  std::vector<File> files;
  if (!fs::is_directory(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files.push_back({fs::relative(entry.path(), root).generic_string(), readFile(entry.path())});
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
  return files;
}

std::string sha256Hex(std::string_view data) {
  auto hash = Botan::HashFunction::create_or_throw("SHA-256");
  hash->update(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  return Botan::hex_encode(hash->final(), false);
}

// A string literal of any bytes, cut into lines.
void literal(std::ostream& out, std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  out << "\n    \"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 64 == 0) out << "\"\n    \"";
    const auto byte = static_cast<unsigned char>(bytes[i]);
    out << "\\x" << digits[byte >> 4] << digits[byte & 15];
  }
  out << "\"";
}

// A compressed form worth keeping, or nothing.
std::string smallerOrNothing(std::string compressed, std::size_t original) {
  return compressed.size() < original ? std::move(compressed) : std::string();
}

std::string generate(const std::vector<File>& files, const std::string& stamp) {
  std::ostringstream out;
  out << stamp << "\n// Generated from the web client's build folder; do not edit.\n"
      << "#include \"internal/api/site/web_client.hpp\"\n\nnamespace wardmere::api::site {\nnamespace {\n\n";
  std::ostringstream entries;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const File& file = files[i];
    std::string gzip, brotli;
    if (file.data.size() >= http::smallestCompressedBody &&
        http::compressibleType(http::contentType(file.name, file.data))) {
      gzip = smallerOrNothing(http::gzip(file.data, http::gzipBest), file.data.size());
      brotli = smallerOrNothing(http::brotli(file.data, http::brotliBest), file.data.size());
    }
    const std::string etag = "\\\"" + sha256Hex(file.data).substr(0, 32) + "\\\"";
    out << "constexpr char file" << i << "[] =";
    literal(out, file.data);
    out << ";\nconstexpr char gzip" << i << "[] =";
    literal(out, gzip);
    out << ";\nconstexpr char brotli" << i << "[] =";
    literal(out, brotli);
    out << ";\n";
    entries << "    {\"" << file.name << "\", {file" << i << ", " << file.data.size() << "}, \"" << etag << "\", {{gzip"
            << i << ", " << gzip.size() << "}, {brotli" << i << ", " << brotli.size() << "}}},\n";
  }
  if (files.empty()) {
    out << "}  // namespace\n\nstd::span<const http::EmbeddedFile> webClientFiles() { return {}; }\n";
  } else {
    out << "constexpr http::EmbeddedFile files[] = {\n" << entries.str() << "};\n\n}  // namespace\n\n"
        << "std::span<const http::EmbeddedFile> webClientFiles() { return files; }\n";
  }
  out << "\n}  // namespace wardmere::api::site\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_web_client SOURCE_DIR OUTPUT\n";
    return 2;
  }
  const fs::path output = argv[2];
  const std::vector<File> files = listFiles(argv[1]);
  std::string everything;
  for (const File& file : files) everything += file.name + '\0' + std::to_string(file.data.size()) + '\0' + file.data;
  const std::string stamp = "// content " + sha256Hex(everything);
  {
    std::ifstream previous(output);
    std::string firstLine;
    if (previous && std::getline(previous, firstLine) && firstLine == stamp) return 0;
  }
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << generate(files, stamp);
    if (!out) {
      std::cerr << "embed_web_client: cannot write " << temporary << "\n";
      return 1;
    }
  }
  fs::rename(temporary, output);
  return 0;
}
