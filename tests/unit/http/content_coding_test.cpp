// Choosing the answer's coding from Accept-Encoding, and the encoders' output read back by independent decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "internal/http/compress.hpp"
#include "internal/http/shared_runs.hpp"
#include "internal/http/content_coding.hpp"
#include "tests/support/decompress.hpp"

namespace wardmere::http {
namespace {

TEST(ContentCodingTest, NegotiatesFromAcceptEncoding) {
  const struct {
    std::string_view header;
    Coding chosen;
  } cases[] = {
      {"", Coding::identity},
      {"identity", Coding::identity},
      {"gzip", Coding::gzip},
      {"x-gzip", Coding::gzip},
      {"GZIP", Coding::gzip},
      {"br", Coding::brotli},
      {"gzip, deflate, br", Coding::brotli},  // brotli first at equal weight
      {"gzip, deflate", Coding::gzip},        // what browsers send over plain HTTP
      {"gzip;q=1.0, br;q=0.5", Coding::gzip},
      {"br;q=0.9, gzip;q=0.9", Coding::brotli},
      {"br;q=0, gzip", Coding::gzip},
      {"br; q=0.000, gzip ; Q=0.001", Coding::gzip},
      {"gzip;q=0, br;q=0", Coding::identity},
      {"gzip;q=0", Coding::identity},
      {"*", Coding::brotli},
      {"*;q=0", Coding::identity},
      {"gzip, *;q=0", Coding::gzip},
      {"br;q=0, *", Coding::gzip},
      {"gzip;q=2", Coding::identity},   // malformed weight: the item means nothing
      {"gzip;q=0.5x", Coding::identity},
      {"deflate, compress", Coding::identity},
      {" , ,gzip,", Coding::gzip},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(negotiate(c.header), c.chosen) << c.header;
  }
}

// An answer that exists in fewer codings (gzip only, say) falls back to the
// next acceptable one, never to one the client refused.
TEST(ContentCodingTest, ChoosesAmongTheCodingsOffered) {
  EXPECT_EQ(negotiate("br, gzip;q=0.1", false, true), Coding::gzip);
  EXPECT_EQ(negotiate("br, gzip;q=0", false, true), Coding::identity);
  EXPECT_EQ(negotiate("br", false, true), Coding::identity);
  EXPECT_EQ(negotiate("br, gzip", true, false), Coding::brotli);
  EXPECT_EQ(negotiate("gzip", true, false), Coding::identity);
  EXPECT_EQ(negotiate("*", false, false), Coding::identity);
}

TEST(ContentCodingTest, CompressesTextAndJsonNeverImages) {
  for (const std::string_view type : {"application/json", "text/javascript; charset=utf-8",
                                      "text/css; charset=utf-8", "text/html; charset=utf-8", "text/plain"}) {
    EXPECT_TRUE(compressibleType(type)) << type;
  }
  for (const std::string_view type : {"image/png", "image/svg+xml", "image/webp", "font/woff2",
                                      "application/octet-stream", ""}) {
    EXPECT_FALSE(compressibleType(type)) << type;
  }
}

std::string sample(std::size_t size, char salt) {
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i) {
    text += "{\"id\":" + std::to_string(i * 7919 % 1000) + ",\"name\":\"" + salt + "\"},";
  }
  text.resize(size);
  return text;
}

TEST(ContentCodingTest, EncodersRoundTrip) {
  const std::string text = sample(200000, 'a');
  for (const int level : {1, gzipPerAnswer, gzipBest}) {
    const std::string packed = gzip(text, level);
    EXPECT_LT(packed.size(), text.size() / 4);
    EXPECT_EQ(testing::gunzip(packed), text) << level;
  }
  const std::string packed = brotli(text);
  EXPECT_LT(packed.size(), text.size() / 4);
  EXPECT_EQ(testing::unbrotli(packed), text);
  EXPECT_EQ(testing::unbrotli(brotli(text, brotliBest)), text);
  EXPECT_EQ(encode(text, Coding::identity), text);
}

// Shared parts deflated once at one level and spliced between pieces deflated
// per answer: one member that decodes to the pieces in order, whatever their
// sizes (empty ones, ones past the deflate window of 32 KiB).
TEST(ContentCodingTest, JoinedMemberDecodesToThePiecesInOrder) {
  const std::string shared = sample(100000, 's');
  const auto part = std::make_shared<const DeflatedPart>(deflatePart(shared));
  EXPECT_EQ(part->length, shared.size());
  const struct {
    std::string before, between, after;
  } cases[] = {
      {"{\"a\":", ",\"b\":", "}\n"},
      {"", "", ""},
      {sample(70000, 'x'), sample(5, 'y'), sample(40000, 's')},
  };
  // The same bytes again as shared runs joined once (a catalog's list).
  const auto sharedRun = std::make_shared<const SharedText>(shared);
  const SharedRuns runs({sharedRun, std::make_shared<const SharedText>(","), std::make_shared<const SharedText>(""),
                         sharedRun});
  for (const auto& c : cases) {
    GzipJoiner joiner;
    joiner.append(c.before);
    joiner.append(part);
    joiner.append(c.between);
    joiner.append(part);
    joiner.append(std::make_shared<const DeflatedPart>());
    joiner.append(runs.deflated());
    joiner.append(c.after);
    const auto lists = joiner.finish();
    EXPECT_EQ(testing::gunzip(joined(lists)),
              c.before + shared + c.between + shared + shared + "," + shared + c.after);
    // The parts are sent as deflated, from where they are: not compressed again, not copied.
    std::size_t sentAsIs = 0;
    for (const auto& list : lists) {
      sentAsIs += std::ranges::count_if(*list, [&](const Response::Piece& piece) {
        return (piece.bytes.data() == part->deflated.data() && piece.bytes.size() == part->deflated.size()) ||
               piece.bytes.data() == sharedRun->deflated()->deflated.data();
      });
    }
    EXPECT_EQ(sentAsIs, 4u);
  }
  EXPECT_EQ(joined(*runs.plain()), shared + "," + shared);
  EXPECT_EQ(runs.size(), 2 * shared.size() + 1);
}

}  // namespace
}  // namespace wardmere::http
