/*
 * Round-trips arbitrary bytes through the TAM reader and writer with FuzzRoundTrip.
 */
#include "round_trip_fuzz.h"

#include "formats/tam.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzRoundTrip<formats::TamFile>(data, size, formats::ReadTam, formats::WriteTam);
}
