#pragma once
// The thread that decodes every stream ahead of the mixer (see
// stream_feeder.h). It tops up each stream's ring in turn, then sleeps until
// woken or for a few milliseconds, whichever comes first; a ring holds far
// longer than that, so the mixer never has to wake it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace audio::engine {

class StreamFeeder;

class DecodeThread {
public:
  // `offline`: readers wait for late data instead of playing silence.
  explicit DecodeThread(bool offline);
  ~DecodeThread();
  DecodeThread(const DecodeThread&) = delete;
  DecodeThread& operator=(const DecodeThread&) = delete;

  bool Offline() const { return offline_; }

  void Add(std::shared_ptr<StreamFeeder> feeder);
  // Stops servicing the feeder (a step already under way keeps it alive
  // until it ends).
  void Remove(const StreamFeeder* feeder);

  // Asks for a pass soon. Takes no lock (the mixer calls it); a wake that
  // races with the thread going to sleep costs at most one sleep period.
  void Wake();
  // Wakes the thread and waits until `ready()` holds (checked whenever the
  // thread has made progress), or until `timeout`; returns ready().
  bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout);

  void CountUnderrun() { underruns_.fetch_add(1, std::memory_order_relaxed); }
  std::uint64_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }

  static constexpr std::chrono::milliseconds kSleep{5};

private:
  void Run();

  const bool offline_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable progress_;
  std::vector<std::shared_ptr<StreamFeeder>> feeders_;
  std::atomic<bool> wake_{false};
  bool stop_ = false;
  std::atomic<std::uint64_t> underruns_{0};
  std::thread thread_;
};

} // namespace audio::engine
