/*
 * Round-trips arbitrary bytes through the TSA reader and writer with FuzzRoundTrip.
 */
#include "round_trip_fuzz.h"

#include "formats/tsa.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzRoundTrip<formats::TsaFile>(data, size, formats::ReadTsa, formats::WriteTsa);
}
