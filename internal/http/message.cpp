// Header fields, the request's parameters and body, and a response's pieces.
#include "internal/http/message.hpp"

#include <algorithm>
#include <utility>

#include "internal/common/ascii.hpp"
#include "internal/http/url.hpp"

namespace wardmere::http {

// Returns a view into the caller's bytes, valid only as long as they are; text of nothing but
// blanks gives an empty view.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An absent field and one with an empty value look the same here; `has` tells them apart. The view
// lasts until the fields change.
std::string_view Headers::get(std::string_view name) const {
  for (const Field& field : fields_) {
    if (ascii::equalsIgnoringCase(field.name, name)) return field.value;
  }
  return {};
}

bool Headers::has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const Field& field) { return ascii::equalsIgnoringCase(field.name, name); });
}

std::vector<std::string_view> Headers::values(std::string_view name) const {
  std::vector<std::string_view> result;
  for (const Field& field : fields_) {
    if (ascii::equalsIgnoringCase(field.name, name)) result.emplace_back(field.value);
  }
  return result;
}

// The field moves to the end of the order. `value` must not view a field of this name, as that is
// erased before the copy is made.
void Headers::set(std::string_view name, std::string_view value) {
  remove(name);
  add(name, value);
}

void Headers::add(std::string_view name, std::string_view value) {
  fields_.push_back({std::string(name), std::string(value)});
}

void Headers::remove(std::string_view name) {
  std::erase_if(fields_, [&](const Field& field) { return ascii::equalsIgnoringCase(field.name, name); });
}

std::string_view Request::param(std::string_view name) const {
  const auto found = params.find(name);
  return found == params.end() ? std::string_view{} : std::string_view(found->second);
}

std::string Request::query(std::string_view name) const { return queryValue(rawQuery, name).value_or(""); }

// Leaves an empty, successful body behind even when it refuses: after 10 bytes are refused with a
// limit of 5, a second call with a limit of 20 yields "".
Result<std::string> Request::readBody(std::size_t limit) {
  auto taken = std::exchange(body, std::string());
  if (taken && taken->size() > limit) return fail("http: request body too large");
  return taken;
}

// `replace` empties both shared forms, so after a join the later checks fall through to `body` and
// further calls join nothing. A single piece is returned in place, uncopied.
std::string_view Response::content() {
  if (!lists_.empty()) replace(joined(lists_));
  if (shared_.size() == 1) return shared_.front().bytes;
  if (!shared_.empty()) replace(joined(shared_));
  return body;
}

std::string joined(std::span<const Response::Piece> pieces) {
  // Sizes are summed first, so that the string is allocated once.
  std::size_t size = 0;
  for (const auto& piece : pieces) size += piece.bytes.size();
  std::string whole;
  whole.reserve(size);
  for (const auto& piece : pieces) whole += piece.bytes;
  return whole;
}

std::string joined(const Response::PieceLists& lists) {
  std::string whole;
  for (const auto& list : lists) whole += joined(*list);
  return whole;
}

}  // namespace wardmere::http
