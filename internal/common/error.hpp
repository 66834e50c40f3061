// Errors carried as values, with their exact texts.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace wardmere {

// An ordinary failure carried as a value. A wrapped error reads "prefix: cause"
// and keeps the cause reachable for callers that inspect it.
class Error {
 public:
  Error() = default;
  explicit Error(std::string text) : text_(std::move(text)) {}

  static Error wrap(std::string_view prefix, Error cause);

  // The whole text, causes included.
  const std::string& text() const { return text_; }
  // The wrapped error, or null when this error wraps nothing.
  const Error* cause() const { return cause_.get(); }
  // The innermost error of the chain.
  const Error& root() const;
  // True when this error or any error it wraps has exactly this text.
  bool has(std::string_view text) const;

 private:
  std::string text_;
  std::shared_ptr<const Error> cause_;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string text) { return std::unexpected(Error(std::move(text))); }
inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

}  // namespace wardmere
