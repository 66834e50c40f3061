// Text that many answers carry as it is, with its deflated form made once.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "internal/http/compress.hpp"
#include "internal/http/message.hpp"

namespace wardmere::http {

// One run of text and its deflated form, made on first need, once: whoever
// needs it meanwhile waits for that one making rather than deflating a copy.
class SharedText {
 public:
  explicit SharedText(std::string text) : text_(std::move(text)) {}
  std::string_view text() const { return text_; }
  std::shared_ptr<const DeflatedPart> deflated() const;

 private:
  const std::string text_;
  mutable std::once_flag once_;
  mutable std::shared_ptr<const DeflatedPart> deflated_;
};

// A value made of runs in order (the same run may stand in many places). The
// plain pieces are listed once; the deflated ones once, on first need.
class SharedRuns {
 public:
  explicit SharedRuns(std::vector<std::shared_ptr<const SharedText>> runs);
  const std::shared_ptr<const Response::Pieces>& plain() const { return plain_; }
  const DeflatedRuns& deflated() const;
  std::size_t size() const { return size_; }

 private:
  const std::vector<std::shared_ptr<const SharedText>> runs_;
  std::shared_ptr<const Response::Pieces> plain_;
  std::size_t size_ = 0;
  mutable std::once_flag once_;
  mutable DeflatedRuns deflated_;
};

}  // namespace wardmere::http
