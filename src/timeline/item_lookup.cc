/*
 * Finds composition items by id and reads the fields they share, whichever of the five kinds they
 * are. findItemById and allItems hand out ItemRefs, which are raw pointers into the composition's
 * lists, and the accessors unpack them with std::visit. Nothing is copied, so a reference must not
 * outlive the list storage it points into.
 */
#include "timeline/item_lookup.h"

#include <algorithm>

#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

// A linear scan; if an id occurs twice in the list, the first one wins.
template <class Item>
const Item* findIn(const SharedList<Item>& items, const std::string& id) {
  for (const Item& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// These overloads hide that clips compute their end while overlays store it, which lets itemEnd
// treat all kinds alike.
int64_t endOf(const VideoClip& v) { return v.end(); }
int64_t endOf(const AudioClip& a) { return a.end(); }
int64_t endOf(const EffectClip& e) { return e.end(); }
int64_t endOf(const ImageOverlay& i) { return i.end; }
int64_t endOf(const TextOverlay& t) { return t.end; }

}  // namespace

std::optional<ItemRef> findItemById(const ReelComposition& c, const std::string& id) {
  if (const auto* v = findIn(c.videos, id)) return ItemRef(v);
  if (const auto* i = findIn(c.images, id)) return ItemRef(i);
  if (const auto* t = findIn(c.texts, id)) return ItemRef(t);
  if (const auto* a = findIn(c.audioClips, id)) return ItemRef(a);
  if (const auto* e = findIn(c.effects, id)) return ItemRef(e);
  return std::nullopt;
}

std::vector<ItemRef> allItems(const ReelComposition& c) {
  std::vector<ItemRef> items;
  items.reserve(c.videos.size() + c.images.size() + c.texts.size() + c.audioClips.size() +
                c.effects.size());
  // The loops must bind by reference: taking the address of a by-value loop variable would leave
  // pointers to dead copies.
  for (const auto& v : c.videos) items.emplace_back(&v);
  for (const auto& i : c.images) items.emplace_back(&i);
  for (const auto& t : c.texts) items.emplace_back(&t);
  for (const auto& a : c.audioClips) items.emplace_back(&a);
  for (const auto& e : c.effects) items.emplace_back(&e);
  return items;
}

SelectionKind selectionKindOf(const ItemRef& item) {
  // Indexed by the variant's alternative, so the order must match ItemRef: an AudioClip pointer
  // has index 3 and gives kKinds[3], audio. A new alternative needs its entry at the same
  // position.
  static constexpr SelectionKind kKinds[] = {SelectionKind::video, SelectionKind::image,
                                             SelectionKind::text, SelectionKind::audio,
                                             SelectionKind::effect};
  return kKinds[item.index()];
}

const std::string& idOf(const ItemRef& item) {
  // The explicit return type matters: without it the lambda would return a copy, and the function
  // a dangling reference.
  return std::visit([](const auto* i) -> const std::string& { return i->id; }, item);
}

const std::string& itemTrackId(const ItemRef& item) {
  return std::visit([](const auto* i) -> const std::string& { return i->trackId; }, item);
}

int64_t itemStart(const ItemRef& item) {
  return std::visit([](const auto* i) { return i->start; }, item);
}

int64_t itemEnd(const ItemRef& item) {
  return std::visit([](const auto* i) { return endOf(*i); }, item);
}

// The result points into the composition's groups and shares their lifetime.
const SharedList<std::string>* groupContaining(const ReelComposition& composition,
                                               const std::string& id) {
  for (const auto& group : composition.groups) {
    if (std::find(group.begin(), group.end(), id) != group.end()) return &group;
  }
  return nullptr;
}

}  // namespace tandrel
