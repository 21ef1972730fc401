#pragma once
// The application's message queue: messages are posted in order and taken
// without blocking (the main loop runs a frame whenever it is empty).

#include "platform/messages.h"

#include <deque>

namespace platform {

class MessageQueue {
public:
  void Post(const Message& message) { messages_.push_back(message); }
  void Post(MessageKind kind, std::uint32_t wParam = 0, std::uint32_t lParam = 0) {
    Post(Message{kind, wParam, lParam});
  }
  // Posts the Quit message that ends the loop, with the loop's exit code.
  void PostQuit(int exitCode) { Post(MessageKind::Quit, static_cast<std::uint32_t>(exitCode)); }

  // Takes the oldest message; false when none is waiting.
  bool Peek(Message& out) {
    if (messages_.empty()) return false;
    out = messages_.front();
    messages_.pop_front();
    return true;
  }

  bool Empty() const { return messages_.empty(); }
  void Clear() { messages_.clear(); }

private:
  std::deque<Message> messages_;
};

} // namespace platform
