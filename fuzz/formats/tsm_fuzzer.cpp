/*
 * Round-trips arbitrary bytes through the TSM reader and writer with FuzzRoundTrip.
 */
#include "round_trip_fuzz.h"

#include "formats/tsm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzRoundTrip<formats::TsmFile>(data, size, formats::ReadTsm, formats::WriteTsm);
}
