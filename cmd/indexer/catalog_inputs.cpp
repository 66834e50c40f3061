// What a catalog was built from, kept beside it, so that a run over unchanged inputs keeps the catalog as it is.
#include "cmd/indexer/catalog_inputs.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <boost/json.hpp>
#include <botan/hash.h>
#include <botan/hex.h>

#include "cmd/indexer/write_json.hpp"
#include "internal/common/fs.hpp"
#include "internal/common/read_sized.hpp"
#include "internal/version/version.hpp"

namespace wardmere::indexer {

namespace {

namespace stdfs = std::filesystem;
namespace json = boost::json;

// A file's modification time can only tell a later change apart once the
// clock has moved on past the file system's time resolution (two seconds
// on FAT); an input newer than that leaves the catalog to be rebuilt.
constexpr auto settled = std::chrono::seconds(2);

// A file's size and modification time, as the side file records them.
struct Stamp {
  std::uintmax_t bytes = 0;
  // Raw ticks of the file clock, whose epoch and tick length depend on the standard library. The
  // value may be negative and serves for equality checks, not as a calendar time.
  std::int64_t modified = 0;
  bool operator==(const Stamp&) const = default;
};

// Gives nothing when either the size or the time cannot be read. A caller that passes newest gets
// a running maximum over its calls, which catalogFingerprint checks at the end.
std::optional<Stamp> stampOf(const stdfs::path& path, stdfs::file_time_type* newest = nullptr) {
  std::error_code error;
  const std::uintmax_t bytes = stdfs::file_size(path, error);
  if (error) return std::nullopt;
  const stdfs::file_time_type modified = stdfs::last_write_time(path, error);
  if (error) return std::nullopt;
  if (newest != nullptr) *newest = std::max(*newest, modified);
  return Stamp{bytes, static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

// Fields are length-prefixed so that no two lists of inputs read alike.
class Digest {
 public:
  Digest() : hash_(Botan::HashFunction::create_or_throw("SHA-256")) {}
  // Hashes the length, a colon and the bytes: "ab" then "c" becomes 2:ab1:c, while "a" then "bc"
  // becomes 1:a2:bc. Without the lengths both would hash as abc.
  Digest& add(std::string_view field) {
    const std::string length = std::to_string(field.size()) + ":";
    hash_->update(length);
    hash_->update(reinterpret_cast<const std::uint8_t*>(field.data()), field.size());
    return *this;
  }
  Digest& add(const Stamp& stamp) { return add(std::to_string(stamp.bytes)).add(std::to_string(stamp.modified)); }
  // Ends the digest: final() resets the hash, so a second call would not give the same text. The
  // false asks for lower-case digits.
  std::string hex() { return Botan::hex_encode(hash_->final(), false); }

 private:
  std::unique_ptr<Botan::HashFunction> hash_;
};

// Every file at or below the loot root, each with its stamp, in path order.
bool addLootFiles(Digest& digest, const std::string& root, stdfs::file_time_type& newest) {
  std::error_code error;
  std::vector<stdfs::path> files;
  // A root that is not a directory is taken as a single file; if it does not exist, the function
  // returns false, at the latest when its stamp is taken.
  if (stdfs::is_directory(root, error)) {
    for (stdfs::recursive_directory_iterator walk(root, error), end; !error && walk != end; walk.increment(error)) {
      if (!walk->is_directory(error)) files.push_back(walk->path());
    }
  } else {
    files.emplace_back(root);
  }
  if (error) return false;
  // Directory iteration has no specified order, so without the sort the same files could give
  // different digests.
  std::ranges::sort(files);
  for (const stdfs::path& file : files) {
    const std::optional<Stamp> stamp = stampOf(file, &newest);
    if (!stamp) return false;
    digest.add(file.string()).add(*stamp);
  }
  return true;
}

json::array stampJson(const Stamp& stamp) { return {stamp.bytes, stamp.modified}; }

// Reads the pair in the order stampJson writes it. The byte count may be parsed as signed or
// unsigned, so it goes through to_number, which reports a negative or fractional value as an
// error. A null pointer, as for an absent key, gives nothing.
std::optional<Stamp> stampFrom(const json::value* value) {
  const json::array* pair = value != nullptr ? value->if_array() : nullptr;
  if (pair == nullptr || pair->size() != 2 || !(*pair)[0].is_number() || !(*pair)[1].is_int64()) return std::nullopt;
  std::error_code error;
  const auto bytes = (*pair)[0].to_number<std::uintmax_t>(error);
  if (error) return std::nullopt;
  return Stamp{bytes, (*pair)[1].as_int64()};
}

std::optional<std::int64_t> integerFrom(const json::object& object, std::string_view key) {
  const json::value* value = object.if_contains(key);
  if (value == nullptr || !value->is_int64()) return std::nullopt;
  return value->as_int64();
}

}  // namespace

std::optional<std::string> catalogFingerprint(const CatalogOptions& options, const world::CellSelection& selection) {
  Digest digest;
  digest.add(version::Line("indexer")).add(std::to_string(options.build)).add(options.source).add(options.map);
  // The count goes first so that the end of the input list is fixed, whatever fields follow it.
  digest.add(std::to_string(options.inputs.size()));
  for (const std::string& input : options.inputs) digest.add(input);
  // The header count and the selection's warnings end up in the catalog's metadata, so a change in
  // them must change the digest even when the selected cells stay the same.
  digest.add(std::to_string(selection.headerFiles));
  for (const std::string& warning : selection.warnings()) digest.add(warning);
  // Starts at the lowest time so that the first stamp replaces it; the cell headers and the loot
  // files then raise the same value.
  stdfs::file_time_type newest = stdfs::file_time_type::min();
  digest.add(std::to_string(selection.cells.size()));
  for (const world::CellSource& cell : selection.cells) {
    const std::optional<Stamp> stamp = stampOf(cell.header, &newest);
    if (!stamp) return std::nullopt;
    digest.add(cell.input).add(cell.header).add(*stamp);
  }
  digest.add(options.loot);
  if (!options.loot.empty() && !addLootFiles(digest, options.loot, newest)) return std::nullopt;
  // With the newest input at second 9, a run at second 10 gets no fingerprint, since 9 + 2 > 10;
  // from second 11 on it does. A time in the future is refused too. Without a fingerprint the run
  // rebuilds the catalog and records nothing.
  if (newest + settled > stdfs::file_time_type::clock::now()) return std::nullopt;
  return digest.hex();
}

std::string inputsFilePath(const std::string& output) { return output + ".inputs.json"; }

std::optional<KeptRun> keptCatalog(const std::string& output, const std::string& fingerprint) {
  // The limit handed to readSized is 1 << 20 = 1048576 bytes. A failed read and one that yields no
  // text both lead to a rebuild.
  constexpr std::uintmax_t largest = std::uintmax_t{1} << 20;
  const std::string path = inputsFilePath(output);
  std::error_code error;
  const std::uintmax_t size = stdfs::file_size(path, error);
  if (error) return std::nullopt;
  Result<std::optional<std::string>> text = fs::readSized(path, size, largest);
  if (!text || !*text) return std::nullopt;
  // With an error code the parse reports malformed text instead of throwing; such text and JSON
  // that is not an object both leave record null.
  json::value parsed = json::parse(**text, error);
  const json::object* record = error ? nullptr : parsed.if_object();
  if (record == nullptr) return std::nullopt;
  const json::value* recorded = record->if_contains("inputs");
  if (recorded == nullptr || !recorded->is_string() || recorded->as_string() != fingerprint) return std::nullopt;

  const std::optional<Stamp> catalog = stampFrom(record->if_contains("catalog"));
  const std::optional<Stamp> summaryFile = stampFrom(record->if_contains("summaryFile"));
  // The tests for a missing stamp are needed because two empty optionals compare equal: without
  // them, a record lacking the stamp would match a file that does not exist.
  if (!catalog || catalog != stampOf(output) || !summaryFile || summaryFile != stampOf(output + ".summary.json")) {
    return std::nullopt;
  }

  const json::value* summary = record->if_contains("summary");
  const json::value* notices = record->if_contains("notices");
  if (summary == nullptr || !summary->is_object() || notices == nullptr || !notices->is_array()) return std::nullopt;
  const json::object& counts = summary->as_object();
  const auto pois = integerFrom(counts, "poiCount");
  const auto withLoot = integerFrom(counts, "poisWithLoot");
  const auto warnings = integerFrom(counts, "warningCount");
  const auto lists = integerFrom(counts, "lootLists");
  const auto rooms = integerFrom(counts, "lootRooms");
  // One missing or non-integer count rejects the whole record, so a damaged side file causes a
  // rebuild rather than a report with zeros in it.
  if (!pois || !withLoot || !warnings || !lists || !rooms) return std::nullopt;
  KeptRun kept{{.poiCount = *pois, .poisWithLoot = *withLoot, .warningCount = *warnings, .lootLists = *lists,
                .lootRooms = *rooms},
               {}};
  for (const json::value& notice : notices->as_array()) {
    if (!notice.is_string()) return std::nullopt;
    kept.notices.emplace_back(notice.as_string());
  }
  return kept;
}

Status recordCatalogInputs(const std::string& output, const std::string& fingerprint, const KeptRun& run) {
  // Both stamps are taken from the files on disk, so the catalog and its summary must be in place
  // before this call; rewriting either one later makes keptCatalog refuse the record.
  const std::optional<Stamp> catalog = stampOf(output);
  const std::optional<Stamp> summaryFile = stampOf(output + ".summary.json");
  if (!catalog || !summaryFile) return fail("catalog inputs: the catalog just written cannot be examined");
  json::array notices;
  for (const std::string& notice : run.notices) notices.emplace_back(notice);
  const json::object record{
      {"catalog", stampJson(*catalog)},
      {"inputs", fingerprint},
      {"notices", std::move(notices)},
      {"summary",
       {{"lootLists", run.summary.lootLists},
        {"lootRooms", run.summary.lootRooms},
        {"poiCount", run.summary.poiCount},
        {"poisWithLoot", run.summary.poisWithLoot},
        {"warningCount", run.summary.warningCount}}},
      {"summaryFile", stampJson(*summaryFile)},
  };
  // The record is the last of the three files to be written. As run removes the old record before
  // it builds, a run that fails midway leaves none behind, and the next one rebuilds.
  return replaceFile(inputsFilePath(output), json::serialize(record) + "\n");
}

}  // namespace wardmere::indexer
