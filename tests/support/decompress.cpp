/*
 * Turns compressed bytes back into text with zlib and brotli, and reports input that does not
 * decode as a failure of the running test. decodeBody picks a decoder by the coding token, while
 * inflateMessage stands apart and takes raw deflate without gzip framing. The three decoders share
 * one pattern: fill a 64 KiB chunk, append the filled part, repeat, release the decoder state, and
 * only then judge the result. Each call builds its own state, so nothing carries over between
 * payloads.
 */
#include "tests/support/decompress.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>

namespace wardmere::testing {

std::string gunzip(std::string_view data) {
  z_stream stream{};
  // 16 + window bits: gzip framing only.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    ADD_FAILURE() << "inflateInit2";
    return {};
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  std::array<char, 65536> chunk;
  int status = Z_OK;
  while (true) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = chunk.size();
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - stream.avail_out);
    // Input left after one member must start another: members holding "ab" and "cd" give "abcd",
    // while stray bytes after the last one fail the decode.
    if (status == Z_STREAM_END && stream.avail_in > 0) {
      inflateReset(&stream);  // the next member
      continue;
    }
    if (status != Z_OK) break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) {
    ADD_FAILURE() << "gzip data does not decode: " << status;
    return {};
  }
  return out;
}

std::string inflateMessage(std::string_view payload) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    ADD_FAILURE() << "inflateInit2";
    return {};
  }
  std::string input(payload);
  // The length is given because the bytes hold zeros, at which a plain C string would stop.
  input.append("\x00\x00\xff\xff", 4);
  stream.next_in = reinterpret_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  std::string out;
  std::array<char, 65536> chunk;
  int status = Z_OK;
  while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0)) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = chunk.size();
    status = inflate(&stream, Z_SYNC_FLUSH);
    out.append(chunk.data(), chunk.size() - stream.avail_out);
  }
  inflateEnd(&stream);
  if (status != Z_OK || stream.avail_in != 0) {
    ADD_FAILURE() << "deflate payload does not decode: " << status;
    return {};
  }
  return out;
}

std::string unbrotli(std::string_view data) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  const auto* next = reinterpret_cast<const std::uint8_t*>(data.data());
  std::size_t available = data.size();
  std::string out;
  BrotliDecoderResult result;
  do {
    std::array<std::uint8_t, 65536> chunk;
    std::uint8_t* outNext = chunk.data();
    std::size_t room = chunk.size();
    result = BrotliDecoderDecompressStream(state, &available, &next, &room, &outNext, nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - room);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // Input that ends too early leaves the loop asking for more and fails here, as do bytes left
  // over after a complete stream.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available != 0) {
    ADD_FAILURE() << "brotli data does not decode";
    return {};
  }
  return out;
}

std::string decodeBody(std::string_view coding, std::string_view body) {
  if (coding == "gzip") return gunzip(body);
  if (coding == "br") return unbrotli(body);
  // An unknown coding fails the test without ending it, and the body comes back undecoded.
  EXPECT_EQ(coding, "") << "unexpected Content-Encoding";
  return std::string(body);
}

}  // namespace wardmere::testing
