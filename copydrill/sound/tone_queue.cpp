/*
 * Implements the tone ring in its two forms: slot() picks the resident entry or the background
 * vector by capacity, and push and pop wrap their positions by the same capacity.
 */
#include "copydrill/sound/tone_queue.h"

#include <new>

namespace copydrill {

ToneQueue::ToneQueue(std::pmr::memory_resource* storage_source)
    : storage_source_(storage_source), background_(storage_source) {}

ToneQueue::Storage ToneQueue::obtain_background_storage() const {
  try {
    return Storage(kBackgroundCapacity, storage_source_);
  } catch (const std::bad_alloc&) {
    return Storage(storage_source_);
  }
}

void ToneQueue::use_background(Storage storage) {
  if (!is_resident() || storage.size() != kBackgroundCapacity) return;
  const std::size_t queued = count();
  // The resident queue holds at most one entry, which becomes index 0. The next write position is
  // then 0 or 1, the same as the count.
  if (queued != 0) storage[0] = resident_;
  // Storage built on the same memory resource is taken over whole, so nothing is allocated under
  // the lock.
  background_ = std::move(storage);
  read_ = 0;
  write_ = queued;
  capacity_.store(kBackgroundCapacity);
}

void ToneQueue::use_resident() {
  {
    // A moved-from vector is empty: the storage goes back now, not at the next switch.
    const Storage released(std::move(background_));
  }
  read_ = 0;
  write_ = 0;
  count_.store(0);
  capacity_.store(1);
}

ToneEntry& ToneQueue::slot(std::size_t index) {
  return is_resident() ? resident_ : background_[index];
}

void ToneQueue::push(ToneEntry entry) {
  slot(write_) = entry;
  write_ = (write_ + 1) % capacity();
  count_.fetch_add(1);
}

ToneEntry ToneQueue::pop() {
  const ToneEntry entry = slot(read_);
  read_ = (read_ + 1) % capacity();
  count_.fetch_sub(1);
  return entry;
}

}  // namespace copydrill
