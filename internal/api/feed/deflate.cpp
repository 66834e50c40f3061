// Raw deflate of whole messages with one compressor per thread, and bounded inflating of a client's messages.
#include "internal/api/feed/deflate.hpp"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace wardmere::api::feed {

namespace {

// One compressor per thread, reset for each message: setting one up costs
// more than compressing a small message.
struct Deflater {
  z_stream stream{};
  Deflater() {
    // Negative window bits make zlib write raw deflate, without header or checksum, as a
    // permessage-deflate payload needs.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -deflateWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflate: cannot start");
    }
  }
  ~Deflater() { deflateEnd(&stream); }
  // A copy would share the zlib state and end it twice.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
};

}  // namespace

std::string deflateMessage(std::string_view message) {
  thread_local Deflater deflater;
  z_stream& stream = deflater.stream;
  // Drops the history of this thread's previous message but keeps the allocated buffers.
  deflateReset(&stream);
  // Sized up front because deflate is called just once; the extra 16 bytes leave room for the
  // flush's ending.
  std::string out(deflateBound(&stream, static_cast<uLong>(message.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.data()));
  stream.avail_in = static_cast<uInt>(message.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // A sync flush ends on the empty block the receiver appends back.
  if (deflate(&stream, Z_SYNC_FLUSH) != Z_OK || stream.avail_in != 0) throw std::runtime_error("deflate: failed");
  out.resize(out.size() - stream.avail_out);
  // The length is given because the literal starts with a zero byte and would otherwise read as
  // empty.
  if (out.ends_with(std::string_view("\x00\x00\xff\xff", 4))) out.resize(out.size() - 4);
  return out;
}

struct MessageInflater::Stream {
  z_stream stream{};
  Stream() {
    // The largest window, so that data made with any smaller one inflates too.
    if (inflateInit2(&stream, -15) != Z_OK) throw std::runtime_error("inflate: cannot start");
  }
  ~Stream() { inflateEnd(&stream); }
};

MessageInflater::MessageInflater() = default;
// Defined here, where Stream is complete, as the unique_ptr needs to delete it.
MessageInflater::~MessageInflater() = default;

void MessageInflater::reset() {
  size_ = 0;
  if (stream_) inflateReset(&stream_->stream);
}

std::optional<std::size_t> MessageInflater::add(std::string_view payload, bool last, std::size_t limit) {
  if (!stream_) stream_ = std::make_unique<Stream>();
  z_stream& stream = stream_->stream;
  std::array<Bytef, 4096> scratch{};
  const auto inflateAll = [&](std::string_view input) -> bool {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    // Each turn overwrites the scratch, so memory stays fixed. With a limit of 10000, output that
    // fills it each time counts 4096, 8192, 12288 and stops; the size returned then exceeds the
    // limit, which is how the caller can tell.
    while (size_ <= limit) {
      stream.next_out = scratch.data();
      stream.avail_out = static_cast<uInt>(scratch.size());
      const int result = inflate(&stream, Z_SYNC_FLUSH);
      size_ += scratch.size() - stream.avail_out;
      // Room left in the scratch means the input is used up; a full scratch may hide more output,
      // so the loop goes on. Z_BUF_ERROR only says that no progress was possible, not that the
      // data is bad.
      if (result == Z_BUF_ERROR || (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)) return true;
      if (result == Z_STREAM_END) return stream.avail_in == 0;
      if (result != Z_OK) return false;
    }
    return true;
  };
  if (!inflateAll(payload)) return std::nullopt;
  // Gives back the four bytes the sender cut off the message's end.
  if (last && size_ <= limit && !inflateAll(std::string_view("\x00\x00\xff\xff", 4))) return std::nullopt;
  return size_;
}

}  // namespace wardmere::api::feed
