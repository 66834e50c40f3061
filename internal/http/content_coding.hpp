// Content codings: which one to answer in, their tokens and tags, what is worth coding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wardmere::http {

enum class Coding { identity, gzip, brotli };

// The coding to answer in under the request's Accept-Encoding, among those
// offered: the acceptable one (q above 0) of the highest weight, brotli before
// gzip at equal weight; identity when none is acceptable or the header is
// absent. "*" stands for every coding the header does not name.
Coding negotiate(std::string_view acceptEncoding, bool brotliOffered = true, bool gzipOffered = true);

// The Content-Encoding token; empty for identity.
std::string_view token(Coding coding);

// The entity tag of `etag`'s representation in `coding`: each coding is a
// representation of its own, with its own strong tag. Empty stays empty.
std::string codedTag(std::string_view etag, Coding coding);

// Media types worth compressing: text, JSON, JavaScript; never images (SVG
// included: it is served as an image).
bool compressibleType(std::string_view contentType);

// Bodies below this many bytes are sent as they are: the saving would not
// pay for the coding.
inline constexpr std::size_t smallestCompressedBody = 1024;

}  // namespace wardmere::http
