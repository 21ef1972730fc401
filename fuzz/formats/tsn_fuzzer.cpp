/*
 * Round-trips arbitrary bytes through the TSN reader and writer with FuzzRoundTrip.
 */
#include "round_trip_fuzz.h"

#include "formats/tsn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzRoundTrip<formats::TsnFile>(data, size, formats::ReadTsn, formats::WriteTsn);
}
