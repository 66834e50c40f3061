#pragma once

#include <cstddef>
#include <string_view>

namespace wardmere::http {

enum class Coding { identity, gzip, brotli };

// The coding to answer in under the request's Accept-Encoding: the acceptable
// one (q above 0) of the highest weight, brotli before gzip at equal weight;
// identity when neither is acceptable or the header is absent. "*" stands for
// every coding the header does not name.
Coding negotiate(std::string_view acceptEncoding);

// True when `coding` is acceptable at all, whatever is preferred.
bool accepts(std::string_view acceptEncoding, Coding coding);

// The Content-Encoding token; empty for identity.
std::string_view token(Coding coding);

// Media types worth compressing: text, JSON, JavaScript; never images (SVG
// included: it is served as an image).
bool compressibleType(std::string_view contentType);

// Bodies below this many bytes are sent as they are: the saving would not
// pay for the coding.
inline constexpr std::size_t smallestCompressedBody = 1024;

}  // namespace wardmere::http
