// Second-protocol messages made and compressed once per publication for the viewers sent the same so far.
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
  const std::string text = messageText(frames, *after, viewer.unsent);
  viewer.bases = std::move(after);
  return text.empty() ? nullptr : wireFrame(text, viewer.deflate);
}

bool SharedMessages::follow(const std::shared_ptr<const Bases>& before, MessageViewer& viewer) {
  for (const auto& [id, event] : *viewer.bases) {
    if (viewer.unsent.contains(id)) continue;
    const auto other = before->find(id);
    if (other == before->end() || (other->second != event && other->second->Data != event->Data)) return false;
  }
  Unsent unsent;
  for (const auto& [id, event] : *before) {
    if (!viewer.bases->contains(id) || viewer.unsent.contains(id)) unsent.insert(id);
  }
  viewer.unsent = std::move(unsent);
  viewer.bases = before;
  return true;
}

std::shared_ptr<const std::string> SharedMessages::frame(const Batch& batch, const std::string& sightClass,
                                                         const std::shared_ptr<const std::vector<EventPtr>>& frames,
                                                         MessageViewer& viewer) {
  std::shared_ptr<const Bases> latest;
  {
    std::lock_guard lock(latestMutex_);
    latest = latest_[sightClass];
  }
  // Only a viewer holding fewer records can be one that came later; the
  // others already hold what the step before this one left.
  if (latest && latest != viewer.bases && viewer.bases->size() < latest->size()) follow(latest, viewer);
  const auto step = steps_.get(batch, {sightClass, frames.get()}, [&] {
    auto made = std::make_shared<Step>();
    made->frames = frames;
    made->before = viewer.bases;
    auto after = std::make_shared<Bases>(*viewer.bases);
    Unsent none;  // the message for a viewer told of every player in `before`
    const std::string text = messageText(*frames, *after, none);
    made->after = std::move(after);
    if (!text.empty()) {
      made->text = std::make_shared<const std::string>(text);
      made->plain = wireFrame(text, false);
    }
    {
      std::lock_guard lock(latestMutex_);
      latest_[sightClass] = made->after;
    }
    return std::shared_ptr<const Step>(std::move(made));
  });
  // Shown the same as the viewer that made the step, or less: a viewer that
  // came later holds only the players it was sent frames about since, and
  // gets the others whole when they first change.
  if (step->before != viewer.bases && !follow(step->before, viewer)) return ownFrame(*frames, viewer);
  if (tellsOf(*frames, viewer.unsent)) {
    Bases after(*step->before);
    const std::string text = messageText(*frames, after, viewer.unsent);
    viewer.bases = step->after;
    return text.empty() ? nullptr : wireFrame(text, viewer.deflate);
  }
  viewer.bases = step->after;
  if (!step->text || !viewer.deflate) return step->plain;
  std::call_once(step->deflating, [&] { step->deflated = wireFrame(*step->text, true); });
  return step->deflated;
}

}  // namespace wardmere::api::feed
