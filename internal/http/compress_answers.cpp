// The compression layer: codes an answer once it is made, as the client accepts.
#include "internal/http/compress.hpp"
#include "internal/http/middleware.hpp"

namespace wardmere::http {

bool compressAnswers(Request& request, Response& response, const Next& next) {
  // Coding is processor work that would hold every connection of the loop;
  // what is answered there is served in the forms its maker prepared.
  if (next.onIoThread()) return next(request, response);
  if (!next(request, response)) return false;
  if (response.status != 200 || !compressibleType(response.headers.get("Content-Type"))) return true;
  if (!response.headers.has("Vary")) response.headers.add("Vary", "Accept-Encoding");
  if (response.headers.has("Content-Encoding") || request.headers.has("Range")) return true;
  // Lists of shared pieces (a catalog's) of this size or more go in the
  // coding their maker chose: compressing them again per answer would cost
  // seconds of a core for each.
  if (response.sharesLists() && response.size() >= largestCompressedLists) return true;
  // Asked before the body is joined: an answer sent as it is stays in its pieces.
  const Coding coding = negotiate(request.headers.get("Accept-Encoding"));
  if (coding == Coding::identity) return true;
  const std::string_view content = response.content();
  if (content.size() < smallestCompressedBody) return true;
  response.replace(encode(content, coding));
  response.headers.set("Content-Encoding", token(coding));
  if (response.headers.has("ETag")) response.headers.set("ETag", codedTag(response.headers.get("ETag"), coding));
  return true;
}

}  // namespace wardmere::http
