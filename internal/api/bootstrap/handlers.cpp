// GET /api/v1/bootstrap and the one-key collections built from the viewer's world.
#include "internal/api/bootstrap/handlers.hpp"

#include "internal/http/compress.hpp"
#include "internal/http/reply.hpp"
#include "internal/api/bootstrap/answer_cache.hpp"
#include "internal/api/bootstrap/viewer_world.hpp"
#include "internal/api/team/session.hpp"

namespace wardmere::api::bootstrap {

namespace {

// What a handler writes: the text around the catalog parts, which are left
// out and listed with where they go.
struct Written {
  std::string text;
  std::vector<Splice> splices;

  // The text with the parts' lists in their places; the parts are not copied.
  http::Response::PieceLists plain() && {
    const auto own = std::make_shared<const std::string>(std::move(text));
    const std::string_view all = *own;
    const auto ownRun = [&](std::size_t from, std::size_t to) {
      return std::make_shared<const http::Response::Pieces>(1, http::Response::Piece{all.substr(from, to - from), own});
    };
    http::Response::PieceLists lists;
    std::size_t from = 0;
    for (const Splice& splice : splices) {
      lists.push_back(ownRun(from, splice.offset));
      lists.push_back(splice.part->plain());
      from = splice.offset;
    }
    lists.push_back(ownRun(from, all.size()));
    return lists;
  }

  // One gzip member in which only the text is deflated now; the catalog's
  // parts were deflated once and are sent as they are.
  http::Response::PieceLists gzipped() const {
    http::GzipJoiner joiner;
    std::size_t from = 0;
    for (const Splice& splice : splices) {
      joiner.append(std::string_view(text).substr(from, splice.offset - from));
      joiner.append(splice.part->deflated());
      from = splice.offset;
    }
    joiner.append(std::string_view(text).substr(from));
    return joiner.finish();
  }
};

// An answer without catalog parts is one run, which the compression of small
// answers may still take; lists are sent as they are.
void send(http::Response& response, const http::Response::PieceLists& lists) {
  if (lists.size() == 1) {
    http::writeShared(response, 200, std::span<const http::Response::Piece>(*lists.front()));
  } else {
    http::writeShared(response, 200, lists);
  }
}

// Answers with what `write` encodes: for an anonymous viewer the bytes shared
// with the other anonymous answers of `form`, for a signed-in one its own.
// `member` is the key written alone, or empty for the whole object. An answer
// that carries shared parts is gzip whenever the client takes it, brotli or
// not: only gzip lets the parts be compressed once for everyone.
template <typename Write>
void answer(const http::Request& request, http::Response& response, AnswerCache& cache, std::string_view form,
            const ViewerWorld& built, std::string_view member, Write write) {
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
    return zipped ? written.gzipped() : std::move(written).plain();
  };
  if (built.user) {
    // Its own answer, which holds the shared parts without a copy of them.
    Written written = encode();
    const bool zipped = gzip && !written.splices.empty();
    if (zipped) response.headers.set("Content-Encoding", "gzip");
    send(response, pieces(zipped, std::move(written)));
  } else {
    // Known before the answer is encoded, so that the kept answer is found by it.
    const bool zipped = gzip && carriesParts(built, member);
    if (zipped) response.headers.set("Content-Encoding", "gzip");
    send(response, *cache.get(zipped ? std::string(form) + " gzip" : std::string(form), built,
                              [&] { return pieces(zipped, encode()); }));
  }
}

}  // namespace

http::HandlerFunc bootstrap(const HandlerDeps& deps) {
  return [deps, answers = std::make_shared<AnswerCache>()](http::Request& request, http::Response& response) {
    const Viewer viewer = team::currentViewer(deps, request);
    const bool compact = request.query("compactLoot") == "1";
    auto built = viewerWorld(deps.state, viewer, compact ? CatalogForm::compact : CatalogForm::full);
    if (!built) {
      http::fail(response, 500, "database unavailable");
      return;
    }
    answer(request, response, *answers, compact ? "compact" : "full", *built, {},
           [&](JsonWriter& writer, std::vector<Splice>* splices) { writeJson(writer, *built, splices); });
  };
}

http::HandlerFunc collection(const HandlerDeps& deps, std::string_view kind) {
  return [deps, kind = std::string(kind), answers = std::make_shared<AnswerCache>()](http::Request& request,
                                                                                         http::Response& response) {
    const Viewer viewer = team::currentViewer(deps, request);
    // Only the POI collection needs the catalog's (possibly large) JSON.
    auto built = viewerWorld(deps.state, viewer, kind == "pois" ? CatalogForm::full : CatalogForm::none);
    if (!built) {
      http::fail(response, 500, "database unavailable");
      return;
    }
    answer(request, response, *answers, kind, *built, kind,
           [&](JsonWriter& writer, std::vector<Splice>* splices) { writeMember(writer, *built, kind, splices); });
  };
}

}  // namespace wardmere::api::bootstrap
