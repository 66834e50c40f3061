#include "internal/http/compress.hpp"
#include "internal/http/middleware.hpp"

namespace wardmere::http {

HandlerFunc compressAnswers(HandlerFunc next) {
  return [next = std::move(next)](Request& request, Response& response) {
    next(request, response);
    if (response.status != 200 || !compressibleType(response.headers.get("Content-Type"))) return;
    if (!response.headers.has("Vary")) response.headers.add("Vary", "Accept-Encoding");
    if (response.headers.has("Content-Encoding") || request.headers.has("Range")) return;
    // Lists of shared pieces (a catalog's) of this size or more go in the
    // coding their maker chose: compressing them again per answer would cost
    // seconds of a core for each.
    if (response.sharesLists() && response.size() >= largestCompressedLists) return;
    // Asked before the body is joined: an answer sent as it is stays in its pieces.
    const Coding coding = negotiate(request.headers.get("Accept-Encoding"));
    if (coding == Coding::identity) return;
    const std::string_view content = response.content();
    if (content.size() < smallestCompressedBody) return;
    response.replace(encode(content, coding));
    response.headers.set("Content-Encoding", token(coding));
    if (response.headers.has("ETag")) response.headers.set("ETag", codedTag(response.headers.get("ETag"), coding));
  };
}

}  // namespace wardmere::http
