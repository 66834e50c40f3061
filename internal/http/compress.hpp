// gzip and brotli coding of answers, whole or joined from members compressed once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/http/content_coding.hpp"
#include "internal/http/message.hpp"

namespace wardmere::http {

// Levels: the best ones for what is compressed once and kept, quicker ones for
// what is compressed per answer.
inline constexpr int gzipBest = 9;
inline constexpr int gzipPerAnswer = 6;
inline constexpr int brotliBest = 11;
inline constexpr int brotliPerAnswer = 5;

std::string gzip(std::string_view data, int level = gzipPerAnswer);
std::string brotli(std::string_view data, int quality = brotliPerAnswer);
// The body in `coding` at the per-answer level; identity returns it as it is.
std::string encode(std::string_view data, Coding coding);

// Bytes deflated on their own and ended on a byte boundary without closing
// the stream, so that they can stand anywhere inside a gzip member: built once
// for bytes that many answers carry, then joined into each.
struct DeflatedPart {
  std::string deflated;
  std::uint32_t crc = 0;
  std::size_t length = 0;
};
DeflatedPart deflatePart(std::string_view data, int level = gzipBest);

// Deflated parts back to back, joined as one: their pieces, with the checksum
// and length of what they inflate to worked out once.
struct DeflatedRuns {
  std::shared_ptr<const Response::Pieces> pieces;
  std::uint32_t crc = 0;
  std::size_t length = 0;
};
DeflatedRuns joinDeflated(std::span<const std::shared_ptr<const DeflatedPart>> parts);

// One gzip member made of pieces: plain bytes are deflated as they come,
// deflated parts are sent from where they are. Back references never cross a
// piece, so each piece decodes the same wherever it stands.
class GzipJoiner {
 public:
  explicit GzipJoiner(int level = gzipPerAnswer);
  ~GzipJoiner();
  GzipJoiner(const GzipJoiner&) = delete;
  GzipJoiner& operator=(const GzipJoiner&) = delete;

  void append(std::string_view plain);
  void append(std::shared_ptr<const DeflatedPart> part);
  void append(const DeflatedRuns& runs);
  // The whole member, the joiner's own bytes and the parts in order; the
  // joiner is spent.
  Response::PieceLists finish();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::string out_;
  // Each part's pieces with where they stand in the joiner's own bytes.
  std::vector<std::pair<std::size_t, std::shared_ptr<const Response::Pieces>>> parts_;
  std::uint32_t crc_;
  std::uint64_t length_ = 0;
};

}  // namespace wardmere::http
