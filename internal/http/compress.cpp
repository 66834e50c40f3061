// gzip and brotli coding, and shared runs compressed once and joined per answer.
#include "internal/http/compress.hpp"

#include <brotli/encode.h>
#include <zlib.h>

#include <memory>
#include <new>

namespace wardmere::http {

namespace {

// Raw deflate (no zlib or gzip framing), the default window and memory. The
// stream refers to itself, so it is set up where it stays.
struct Deflater {
  z_stream z{};
  explicit Deflater(int level) {
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&z); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
};

// Deflates `data` into `out` and ends with a sync flush: byte-aligned, the
// stream left open.
void deflateFlushed(z_stream& stream, std::string_view data, std::string& out) {
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  // Sizes past 4 GiB never reach here: answers are far smaller.
  do {
    const std::size_t before = out.size();
    const std::size_t room = deflateBound(&stream, stream.avail_in) + 64;
    out.resize(before + room);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    stream.avail_out = static_cast<uInt>(room);
    deflate(&stream, Z_SYNC_FLUSH);
    out.resize(before + room - stream.avail_out);
  } while (stream.avail_out == 0 || stream.avail_in > 0);
}

void putLittleEndian(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint32_t crcOf(std::string_view data, std::uint32_t crc = 0) {
  return static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

}  // namespace

struct GzipJoiner::Stream : Deflater {
  using Deflater::Deflater;
};

GzipJoiner::GzipJoiner(int level) : stream_(std::make_unique<Stream>(level)), crc_(crcOf({})) {
  // The gzip header: deflate, no name, no time, unknown system.
  out_.assign("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
}

GzipJoiner::~GzipJoiner() = default;

void GzipJoiner::append(std::string_view plain) {
  if (plain.empty()) return;
  // A fresh window, so that nothing after a joined part refers across it.
  deflateReset(&stream_->z);
  deflateFlushed(stream_->z, plain, out_);
  crc_ = crcOf(plain, crc_);
  length_ += plain.size();
}

void GzipJoiner::append(std::shared_ptr<const DeflatedPart> part) {
  if (part->length == 0) return;
  const std::string_view bytes = part->deflated;
  append(DeflatedRuns{std::make_shared<const Response::Pieces>(1, Response::Piece{bytes, part}), part->crc,
                      part->length});
}

void GzipJoiner::append(const DeflatedRuns& runs) {
  if (runs.length == 0) return;
  crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, runs.crc, static_cast<z_off_t>(runs.length)));
  length_ += runs.length;
  parts_.emplace_back(out_.size(), runs.pieces);
}

Response::PieceLists GzipJoiner::finish() {
  // An empty final block with fixed codes ends the deflate stream.
  out_.append("\x03\x00", 2);
  putLittleEndian(out_, crc_);
  putLittleEndian(out_, static_cast<std::uint32_t>(length_));
  const auto own = std::make_shared<const std::string>(std::move(out_));
  const auto ownRun = [&](std::size_t from, std::size_t to) {
    return std::make_shared<const Response::Pieces>(1, Response::Piece{std::string_view(*own).substr(from, to - from), own});
  };
  Response::PieceLists lists;
  lists.reserve(2 * parts_.size() + 1);
  std::size_t from = 0;
  for (auto& [at, pieces] : parts_) {
    if (at > from) lists.push_back(ownRun(from, at));
    lists.push_back(std::move(pieces));
    from = at;
  }
  lists.push_back(ownRun(from, own->size()));
  return lists;
}

DeflatedRuns joinDeflated(std::span<const std::shared_ptr<const DeflatedPart>> parts) {
  auto pieces = std::make_shared<Response::Pieces>();
  pieces->reserve(parts.size());
  DeflatedRuns runs{nullptr, crcOf({}), 0};
  for (const auto& part : parts) {
    if (part->length == 0) continue;
    runs.crc = static_cast<std::uint32_t>(crc32_combine(runs.crc, part->crc, static_cast<z_off_t>(part->length)));
    runs.length += part->length;
    pieces->push_back({part->deflated, part});
  }
  runs.pieces = std::move(pieces);
  return runs;
}

DeflatedPart deflatePart(std::string_view data, int level) {
  DeflatedPart part;
  Deflater stream(level);
  deflateFlushed(stream.z, data, part.deflated);
  part.crc = crcOf(data);
  part.length = data.size();
  return part;
}

std::string gzip(std::string_view data, int level) {
  GzipJoiner joiner(level);
  joiner.append(data);
  return joined(joiner.finish());
}

std::string brotli(std::string_view data, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  std::size_t size = out.size();
  if (out.empty() ||
      !BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::bad_alloc();
  }
  out.resize(size);
  return out;
}

std::string encode(std::string_view data, Coding coding) {
  switch (coding) {
    case Coding::identity: return std::string(data);
    case Coding::gzip: return gzip(data);
    case Coding::brotli: return brotli(data);
  }
  return std::string(data);
}

}  // namespace wardmere::http
