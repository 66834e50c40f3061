#pragma once

#include <string>
#include <string_view>

namespace wardmere::testing {

// Decoders independent of the encoder under test: zlib's own gzip reader
// (every member of the input) and brotli's decoder. An undecodable input
// fails the calling test and gives an empty string.
std::string gunzip(std::string_view data);
std::string unbrotli(std::string_view data);
// One permessage-deflate payload: raw deflate that lacks its closing empty block.
std::string inflateMessage(std::string_view payload);
// By Content-Encoding token: "gzip", "br", or "" for the bytes as they are.
std::string decodeBody(std::string_view coding, std::string_view body);

}  // namespace wardmere::testing
