#include "audio/engine/decode_thread.h"

#include "audio/engine/stream_feeder.h"

#include <algorithm>

namespace audio::engine {

DecodeThread::DecodeThread(bool offline) : offline_(offline) {
  thread_ = std::thread([this] { Run(); });
}

DecodeThread::~DecodeThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  thread_.join();
}

void DecodeThread::Add(std::shared_ptr<StreamFeeder> feeder) {
  {
    std::lock_guard lock(mutex_);
    feeders_.push_back(std::move(feeder));
  }
  Wake();
}

void DecodeThread::Remove(const StreamFeeder* feeder) {
  std::lock_guard lock(mutex_);
  std::erase_if(feeders_, [&](const auto& f) { return f.get() == feeder; });
}

void DecodeThread::Wake() {
  wake_.store(true, std::memory_order_release);
  work_.notify_one();
}

bool DecodeThread::WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (!ready()) {
    wake_.store(true, std::memory_order_release);
    work_.notify_one();
    if (progress_.wait_until(lock, deadline) == std::cv_status::timeout) return ready();
  }
  return true;
}

void DecodeThread::Run() {
  std::vector<std::shared_ptr<StreamFeeder>> feeders;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    wake_.store(false, std::memory_order_relaxed);
    feeders = feeders_;
    lock.unlock();
    // One step per stream in turn, so that a long seek on one stream does not
    // starve the others, until every ring is full.
    bool progress = true;
    while (progress) {
      progress = false;
      for (const auto& feeder : feeders) progress = feeder->Service() || progress;
      if (progress) {
        {
          // Taken so that a waiter between its check and its wait is not missed.
          std::lock_guard notify(mutex_);
          if (stop_) break;
        }
        progress_.notify_all();
      }
    }
    feeders.clear(); // a removed feeder is freed here, off the mixer
    lock.lock();
    if (stop_) break;
    work_.wait_for(lock, kSleep, [&] { return stop_ || wake_.load(std::memory_order_acquire); });
  }
}

} // namespace audio::engine
