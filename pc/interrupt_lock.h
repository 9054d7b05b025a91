#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace pc {

// The stand-in for disabling interrupts: interrupt handlers run holding it, and the main flow
// takes it where it would disable interrupts. Not recursive. Usable with std::lock_guard.
class InterruptLock {
 public:
  void lock() {
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  void unlock() {
    owner_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
  }
  // For assertions: the calling thread holds it.
  bool held_by_this_thread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
};

}  // namespace pc
