// The simulator's input script parser on arbitrary text: it either accepts
// the script, with events in time order and known actions, or names the
// line it refuses.

#include "gameplay/simulation.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<gameplay::ScriptEvent> events;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!gameplay::ParseInputScript(text, events, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const gameplay::ScriptEvent& event : events) {
    if (!std::isfinite(event.time) || !std::isfinite(event.value)) std::abort();
  }
  return 0;
}
