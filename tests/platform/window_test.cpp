#include "platform/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

using platform::Message;
using platform::MessageKind;

// The offscreen window: created with a context where the driver offers one,
// and its pump turns queued SDL events into messages in order.
TEST(Window, OffscreenWindowPumpsEventsAsMessages) {
  ASSERT_TRUE(platform::InitVideo(true));
  EXPECT_TRUE(platform::VideoHeadless());
  {
    std::string error;
    auto window = platform::Window::Create({"Strumvale", 320, 240}, &error);
    ASSERT_NE(window, nullptr) << error;
    window->ClearToBlack();
    window->Present();
    int width = 0, height = 0;
    window->GetClientSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    platform::MessageQueue queue;
    window->PumpMessages(queue); // drop whatever creating the window queued
    queue.Clear();

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = window->Id();
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = window->Id();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    window->PumpMessages(queue);

    Message message;
    ASSERT_TRUE(queue.Peek(message));
    EXPECT_EQ(message.kind, MessageKind::KeyDown);
    EXPECT_EQ(message.wParam, 27u);
    ASSERT_TRUE(queue.Peek(message));
    EXPECT_EQ(message.kind, MessageKind::Close);
    EXPECT_FALSE(queue.Peek(message));
  }
  platform::ShutdownVideo();
  EXPECT_FALSE(platform::VideoRunning());
}

} // namespace
