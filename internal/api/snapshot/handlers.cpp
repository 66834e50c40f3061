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

  std::string joined() const {
    std::string whole;
    std::size_t size = text.size();
    for (const Splice& splice : splices) size += splice.part->size();
    whole.reserve(size);
    std::size_t from = 0;
    for (const Splice& splice : splices) {
      whole.append(text, from, splice.offset - from);
      whole += *splice.part;
      from = splice.offset;
    }
    whole.append(text, from);
    return whole;
  }

  // One gzip member in which only the text is deflated now; the catalog's
  // parts were deflated once and are copied in.
  std::string gzipped(DeflatedParts& parts) const {
    http::GzipJoiner joiner;
    std::size_t from = 0;
    for (const Splice& splice : splices) {
      joiner.append(std::string_view(text).substr(from, splice.offset - from));
      joiner.append(*parts.get(splice.part));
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
// An answer that carries catalog parts is gzip whenever the client takes it,
// brotli or not: only gzip lets the parts be compressed once for everyone.
template <typename Write>
void answer(const http::Request& request, http::Response& response, AnswerCache& cache, std::string_view form,
            const Snapshot& built, Write write) {
  const auto encode = [&] {
    Written written;
    written.text.reserve(65536);
    JsonWriter writer(written.text);
    write(writer, &written.splices);
    written.text.push_back('\n');
    return written;
  };
  const bool gzip = http::negotiate(request.headers.get("Accept-Encoding"), false, true) == http::Coding::gzip;
  // Which bytes: the parts joined in, or the member; made once for anonymous viewers.
  const auto bytes = [&](bool zipped, const Written& written) {
    return zipped ? written.gzipped(deflatedParts()) : written.joined();
  };
  std::shared_ptr<const std::string> answer;
  bool zipped = false;
  if (built.user) {
    Written written = encode();
    zipped = gzip && !written.splices.empty();
    answer = std::make_shared<const std::string>(bytes(zipped, written));
  } else {
    // Whether an answer carries catalog parts is the same for every viewer of the form.
    zipped = gzip && (built.catalog.pois || built.catalog.lootTables || built.catalog.lootEntries);
    answer = cache.get(zipped ? std::string(form) + " gzip" : std::string(form), built,
                       [&] { return bytes(zipped, encode()); });
  }
  http::writeShared(response, 200, std::move(answer));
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
    answer(request, response, *answers, compact ? "compact" : "full", *built,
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
    answer(request, response, *answers, kind, *built,
           [&](JsonWriter& writer, std::vector<Splice>* splices) { writeMember(writer, *built, kind, splices); });
  };
}

}  // namespace wardmere::api::snapshot
