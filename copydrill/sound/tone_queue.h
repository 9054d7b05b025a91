#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace copydrill {

// One queued tone or rest.
struct ToneEntry {
  std::uint16_t duration = 0;  // fast ticks, at least 1
  std::uint16_t divisor = 0;   // for timer channel 2; 2 marks a rest

  friend bool operator==(const ToneEntry&, const ToneEntry&) = default;
};

// The ring buffer of tones shared by the main flow and the tick routine. It has two forms: the
// resident one-entry queue, and the 256-entry background queue whose storage is held only while
// tones play. Changes happen under the interrupt lock; count and capacity may also be read
// without it (a stale value only prolongs a wait).
class ToneQueue {
 public:
  static constexpr std::size_t kBackgroundCapacity = 256;
  using Storage = std::pmr::vector<ToneEntry>;

  explicit ToneQueue(std::pmr::memory_resource* storage_source);

  std::size_t count() const { return count_.load(); }
  std::size_t capacity() const { return capacity_.load(); }
  bool empty() const { return count() == 0; }
  bool full() const { return count() >= capacity(); }
  bool is_resident() const { return capacity() == 1; }

  // Storage for the background queue, obtained without the lock; empty when none could be had.
  Storage obtain_background_storage() const;
  // Under the lock: switches to the background queue, keeping what is queued.
  void use_background(Storage storage);
  // Under the lock: gives the background storage back and empties the queue.
  void use_resident();

  // Under the lock.
  void push(ToneEntry entry);  // not full
  ToneEntry pop();             // not empty

 private:
  ToneEntry& slot(std::size_t index);

  std::pmr::memory_resource* const storage_source_;
  ToneEntry resident_{};
  Storage background_;
  std::size_t read_ = 0;
  std::size_t write_ = 0;
  std::atomic<std::size_t> count_{0};
  std::atomic<std::size_t> capacity_{1};
};

}  // namespace copydrill
