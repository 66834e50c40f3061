#include "internal/api/snapshot/handlers.hpp"

#include "internal/http/compress.hpp"
#include "internal/http/reply.hpp"
#include "internal/api/snapshot/answer_cache.hpp"
#include "internal/api/snapshot/deflated_parts.hpp"
#include "internal/api/snapshot/snapshot.hpp"
#include "internal/api/team/session.hpp"

namespace wardmere::api::snapshot {

namespace {

// What a handler writes: the text around the catalog parts, which are left
// out and listed with where they go.
struct Written {
  std::string text;
  std::vector<Splice> splices;

  // The text with the parts in their places; the parts are not copied.
  std::vector<http::Response::Piece> plain() && {
    const auto own = std::make_shared<const std::string>(std::move(text));
    const std::string_view all = *own;
    std::vector<http::Response::Piece> pieces;
    std::size_t from = 0;
    for (Splice& splice : splices) {
      pieces.push_back({all.substr(from, splice.offset - from), own});
      const std::string_view part = *splice.part;
      pieces.push_back({part, std::move(splice.part)});
      from = splice.offset;
    }
    pieces.push_back({all.substr(from), own});
    return pieces;
  }

  // One gzip member in which only the text is deflated now; the catalog's
  // parts were deflated once and are sent as they are.
  std::vector<http::Response::Piece> gzipped(DeflatedParts& parts) const {
    http::GzipJoiner joiner;
    std::size_t from = 0;
    for (const Splice& splice : splices) {
      joiner.append(std::string_view(text).substr(from, splice.offset - from));
      joiner.append(parts.get(splice.part));
      from = splice.offset;
    }
    joiner.append(std::string_view(text).substr(from));
    return joiner.finish();
  }
};

DeflatedParts& deflatedParts() {
  static DeflatedParts parts;
  return parts;
}

// Answers with what `write` encodes: for an anonymous viewer the bytes shared
// with the other anonymous answers of `form`, for a signed-in one its own.
// `member` is the key written alone, or empty for the whole object. An answer
// that carries shared parts is gzip whenever the client takes it, brotli or
// not: only gzip lets the parts be compressed once for everyone.
template <typename Write>
void answer(const http::Request& request, http::Response& response, AnswerCache& cache, std::string_view form,
            const Snapshot& built, std::string_view member, Write write) {
  const auto encode = [&] {
    Written written;
    written.text.reserve(65536);
    JsonWriter writer(written.text);
    write(writer, &written.splices);
    written.text.push_back('\n');
    return written;
  };
  const bool gzip = http::negotiate(request.headers.get("Accept-Encoding"), false, true) == http::Coding::gzip;
  // Which bytes: the parts joined in, or the member.
  const auto pieces = [&](bool zipped, Written written) {
    return zipped ? written.gzipped(deflatedParts()) : std::move(written).plain();
  };
  bool zipped = false;
  if (built.user) {
    // Its own answer, which holds the shared parts without a copy of them.
    Written written = encode();
    zipped = gzip && !written.splices.empty();
    http::writeShared(response, 200, pieces(zipped, std::move(written)));
  } else {
    // Known before the answer is encoded, so that the kept bytes are found by it.
    zipped = gzip && carriesParts(built, member);
    http::writeShared(response, 200, cache.get(zipped ? std::string(form) + " gzip" : std::string(form), built, [&] {
      return http::joined(pieces(zipped, encode()));
    }));
  }
  if (zipped) response.headers.set("Content-Encoding", "gzip");
}

}  // namespace

http::HandlerFunc bootstrap(Service& service) {
  return [&service, answers = std::make_shared<AnswerCache>()](http::Request& request, http::Response& response) {
    const Viewer viewer = team::currentViewer(service, request);
    const bool compact = request.query("compactLoot") == "1";
    auto built = snapshot(service, viewer, compact ? CatalogForm::compact : CatalogForm::full);
    if (!built) {
      http::fail(response, 500, "database unavailable");
      return;
    }
    answer(request, response, *answers, compact ? "compact" : "full", *built, {},
           [&](JsonWriter& writer, std::vector<Splice>* splices) { writeJson(writer, *built, splices); });
  };
}

http::HandlerFunc collection(Service& service, std::string_view kind) {
  return [&service, kind = std::string(kind), answers = std::make_shared<AnswerCache>()](http::Request& request,
                                                                                         http::Response& response) {
    const Viewer viewer = team::currentViewer(service, request);
    // Only the POI collection needs the catalog's (possibly large) JSON.
    auto built = snapshot(service, viewer, kind == "pois" ? CatalogForm::full : CatalogForm::none);
    if (!built) {
      http::fail(response, 500, "database unavailable");
      return;
    }
    answer(request, response, *answers, kind, *built, kind,
           [&](JsonWriter& writer, std::vector<Splice>* splices) { writeMember(writer, *built, kind, splices); });
  };
}

}  // namespace wardmere::api::snapshot
