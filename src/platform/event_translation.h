#pragma once
// Translation of SDL events into the window messages of messages.h. Kept
// apart from the window so the mapping can be checked with made-up events.
// Only this header's implementation and the window include SDL; callers
// that build SDL_Event values include SDL themselves.

#include "platform/messages.h"

#include <cstdint>
#include <vector>

union SDL_Event;

namespace platform {

// The virtual-key code for an SDL key code (SDL_Keycode), 0 when the key has
// no virtual-key equivalent.
int VirtualKeyFromSdlKey(std::int32_t sdlKey);

// The SDL key code for an SDL key name such as "F1" or "Left Shift"
// (SDL_GetKeyFromName); 0 when unknown.
std::int32_t SdlKeyFromName(const char* name);

// Turns one SDL event into zero or more messages appended to `out`. Events of
// other windows than `windowId` (0 accepts all) are ignored.
void TranslateEvent(const SDL_Event& event, std::uint32_t windowId, std::vector<Message>& out);

} // namespace platform
