/*
 * Round-trips arbitrary bytes through the TMD reader and writer with FuzzRoundTrip.
 */
#include "round_trip_fuzz.h"

#include "formats/tmd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzRoundTrip<formats::TmdFile>(data, size, formats::ReadTmd, formats::WriteTmd);
}
