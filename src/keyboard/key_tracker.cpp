#include "keyboard/key_tracker.h"

#include <algorithm>

#include "keyboard/keycodes.h"

namespace zan::keyboard {

namespace {
// Deliveries that never came are forgotten past this many.
constexpr std::size_t MaxPending = 64;
}  // namespace

bool KeyTracker::Press(Key key) {
  const bool added = down_.insert_or_assign(key.physical, key).second;
  Deliveries &d = deliveries_[key.physical];
  if (added) ++d.made;
  d.pending.emplace_back(true, d.made);
  if (d.pending.size() > MaxPending) d.pending.pop_front();
  return added;
}

bool KeyTracker::Release(std::uint32_t physical) {
  Deliveries &d = deliveries_[physical];
  d.pending.emplace_back(false, d.made);
  if (d.pending.size() > MaxPending) d.pending.pop_front();
  return down_.erase(physical) != 0;
}

void KeyTracker::Replace(const std::vector<Key> &down) {
  std::erase_if(down_, [](const auto &entry) { return entry.second.fromPlatform; });
  // A key that comes down this way went down while another program had the keyboard: its
  // new press acted there, and its repeats here do not act.
  for (const Key &k : down) {
    if (!down_.count(k.physical)) {
      Deliveries &d = deliveries_[k.physical];
      d.acted.insert(++d.made);
    }
    down_[k.physical] = k;
  }
}

void KeyTracker::Clear() {
  down_.clear();
  deliveries_.clear();
}

bool KeyTracker::TakePress(std::uint32_t physical) {
  Deliveries &d = deliveries_[physical];
  // A release before it whose delivery never came is passed over.
  while (!d.pending.empty() && !d.pending.front().first) d.pending.pop_front();
  std::uint64_t number = d.made;
  if (!d.pending.empty()) {
    number = d.pending.front().second;
    d.pending.pop_front();
  }
  if (number == 0 || !d.acted.insert(number).second) return false;
  // What is older than the oldest press still to come can act no more.
  const std::uint64_t oldest = d.pending.empty() ? number : d.pending.front().second;
  d.acted.erase(d.acted.begin(), d.acted.lower_bound(oldest));
  return true;
}

void KeyTracker::TakeRelease(std::uint32_t physical) {
  Deliveries &d = deliveries_[physical];
  // Up to its own release: presses before it whose delivery never came are passed over.
  while (!d.pending.empty()) {
    const bool press = d.pending.front().first;
    d.pending.pop_front();
    if (!press) break;
  }
}

bool KeyTracker::AnyWithCode(std::initializer_list<int> codes) const {
  return std::any_of(down_.begin(), down_.end(), [&](const auto &entry) {
    return std::find(codes.begin(), codes.end(), entry.second.keyCode) != codes.end();
  });
}

bool KeyTracker::ShiftDown() const { return AnyWithCode({Shift}); }
bool KeyTracker::ShiftDownWith(const std::vector<Key> &platformDown) const {
  const auto shift = [](const Key &k) { return k.keyCode == Shift; };
  return std::any_of(platformDown.begin(), platformDown.end(), shift) ||
         std::any_of(down_.begin(), down_.end(),
                     [&](const auto &e) { return !e.second.fromPlatform && shift(e.second); });
}

bool KeyTracker::CtrlDown() const { return AnyWithCode({Control, AltGr}); }
bool KeyTracker::AltDown() const { return AnyWithCode({Menu, AltGr}); }

int KeyTracker::ShiftState() const {
  return (ShiftDown() ? ShiftBit : 0) | (CtrlDown() ? CtrlBit : 0) | (AltDown() ? AltBit : 0);
}

KeyTracker &ProgramKeys() {
  static KeyTracker tracker;
  return tracker;
}

}  // namespace zan::keyboard
