// Errors carried as values, with their exact texts.
#include "internal/common/error.hpp"

namespace wardmere {

// The text is joined before `cause` is moved into the shared pointer, because the move may empty
// it.
Error Error::wrap(std::string_view prefix, Error cause) {
  Error wrapped;
  wrapped.text_.reserve(prefix.size() + 2 + cause.text_.size());
  wrapped.text_.append(prefix).append(": ").append(cause.text_);
  wrapped.cause_ = std::make_shared<const Error>(std::move(cause));
  return wrapped;
}

const Error& Error::root() const {
  const Error* error = this;
  while (error->cause_) error = error->cause_.get();
  return *error;
}

// Compares whole texts, link by link: after wrapping "b" with "a", both "a: b" and "b" match, but
// "a" does not.
bool Error::has(std::string_view text) const {
  for (const Error* error = this; error != nullptr; error = error->cause_.get()) {
    if (error->text_ == text) return true;
  }
  return false;
}

}  // namespace wardmere
