// The keys a console device has taken in and not yet handed out, and the one
// loop by which every device waits for the next.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "console/console.h"
#include "console/signals.h"

namespace keldoran {

class KeyQueue {
 public:
  // Hands out the next key. While there is none, waitForMore waits for the
  // device's input and queues what came, returning nothing to wait on or a
  // result: 0 when a signal woke it, else the error of a failed read. The
  // wait also ends, *key left empty, while a flag asks the caller to look.
  template <typename WaitForMore>
  int Next(std::optional<DosKey>* key, WaitForMore waitForMore) {
    for (;;) {
      if (!keys_.empty()) {
        *key = keys_.front();
        keys_.pop_front();
        return 0;
      }
      if (AttentionPending()) return 0;
      if (std::optional<int> result = waitForMore(); result) return *result;
    }
  }
  void Add(DosKey key) { keys_.push_back(key); }
  void Add(const std::vector<DosKey>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  void Clear() { keys_.clear(); }

 private:
  std::deque<DosKey> keys_;
};

}  // namespace keldoran
