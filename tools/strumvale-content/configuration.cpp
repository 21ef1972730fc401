// The shipped configuration defaults.

#include "generators.h"

namespace content {

void WriteConfiguration(Output& out) {
  // The settings store writes config.dat itself on the first run; nothing
  // else is needed here yet.
  (void)out;
}

} // namespace content
