#include "internal/api/feed/shared_messages.hpp"

#include "internal/api/feed/deflate.hpp"
#include "internal/api/feed/ws_frames.hpp"

namespace wardmere::api::feed {

namespace {

std::shared_ptr<const std::string> wireFrame(const std::string& text, bool deflate) {
  using ws_frames::Opcode;
  if (deflate) return std::make_shared<const std::string>(ws_frames::frame(Opcode::Text, deflateMessage(text), true));
  return std::make_shared<const std::string>(ws_frames::frame(Opcode::Text, text));
}

}  // namespace

std::shared_ptr<const std::string> SharedMessages::ownFrame(const std::vector<EventPtr>& frames,
                                                            MessageViewer& viewer) {
  auto after = std::make_shared<Bases>(*viewer.bases);
  const std::string text = messageText(frames, *after);
  viewer.bases = std::move(after);
  return text.empty() ? nullptr : wireFrame(text, viewer.deflate);
}

std::shared_ptr<const std::string> SharedMessages::frame(const Batch& batch, const std::string& sightClass,
                                                         const std::shared_ptr<const std::vector<EventPtr>>& frames,
                                                         MessageViewer& viewer) {
  const auto step = steps_.get(batch, {sightClass, frames.get()}, [&] {
    auto made = std::make_shared<Step>();
    made->frames = frames;
    made->before = viewer.bases;
    auto after = std::make_shared<Bases>(*viewer.bases);
    const std::string text = messageText(*frames, *after);
    made->after = std::move(after);
    if (!text.empty()) {
      made->text = std::make_shared<const std::string>(text);
      made->plain = wireFrame(text, false);
    }
    return std::shared_ptr<const Step>(std::move(made));
  });
  // Shown the same as the viewer that made the step: its bases, or equal ones
  // come by apart (a viewer that came later, once it was sent every player).
  if (step->before != viewer.bases && !sameBases(*step->before, *viewer.bases)) return ownFrame(*frames, viewer);
  viewer.bases = step->after;
  if (!step->text || !viewer.deflate) return step->plain;
  std::call_once(step->deflating, [&] { step->deflated = wireFrame(*step->text, true); });
  return step->deflated;
}

}  // namespace wardmere::api::feed
