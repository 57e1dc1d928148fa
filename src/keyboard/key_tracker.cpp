#include "keyboard/key_tracker.h"

#include <algorithm>

#include "keyboard/keycodes.h"

namespace zan::keyboard {

bool KeyTracker::Press(Key key) {
  const bool added = down_.insert_or_assign(key.physical, key).second;
  if (added) ++made_[key.physical];
  return added;
}

bool KeyTracker::Release(std::uint32_t physical) { return down_.erase(physical) != 0; }

void KeyTracker::Replace(const std::vector<Key> &down) {
  std::erase_if(down_, [](const auto &entry) { return entry.second.fromPlatform; });
  // A key that comes down this way is held: it makes no new press.
  for (const Key &k : down) down_[k.physical] = k;
}

void KeyTracker::Clear() {
  down_.clear();
  made_.clear();
  taken_.clear();
}

bool KeyTracker::TakePress(std::uint32_t physical) {
  const std::uint64_t made = made_[physical];
  std::uint64_t &taken = taken_[physical];
  if (taken >= made) return false;
  taken = made;
  return true;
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
