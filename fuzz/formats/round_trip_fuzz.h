#pragma once
// Shared body of the asset reader fuzzers: any input is either refused with
// a message or accepted; an accepted file, written back, must read again and
// write the same bytes a second time.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

template <class File, class Read, class Write>
int FuzzRoundTrip(const std::uint8_t* data, std::size_t size, Read read, Write write) {
  std::span<const std::uint8_t> bytes(data, size);
  File file;
  std::string error;
  if (!read(bytes, file, &error)) {
    if (error.empty()) std::abort(); // a refusal always says why
    return 0;
  }
  std::vector<std::uint8_t> first = write(file);
  File again;
  if (!read(first, again, &error)) std::abort();
  if (write(again) != first) std::abort();
  return 0;
}
