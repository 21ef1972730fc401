// Writes the starting corpus of every fuzz target: make_fuzz_seeds OUT GAME
// fills OUT/<target>/ with inputs built here from the tests' own writers
// (format fixtures, images, charts, real 3D files, text files) and with the
// default content the build generated into GAME (charts, models, effect
// and data files, images, sounds). Inputs with control bytes get them in
// front, as their fuzzer reads them. Large files are left out.

#include "exporters/real_files.h"
#include "exporters/rig_files.h"
#include "format_fixtures.h"
#include "render/image_fixtures.h"
#include "song/midi_builder.h"
#include "support/chart_text.h"

#include "formats/binary_io.h"
#include "render/dds.h"
#include "render/image.h"
#include "render/image_write.h"

#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Output root taken from argv[1] in main; every Save writes under g_out/<target>/.
std::string g_out;
// Number of seed files actually written, printed at the end of main.
int g_written = 0;
// Cleared by any failed write; generation still continues, but main then exits with 1.
bool g_ok = true;

// Seeds larger than this slow every run of a target more than they help.
constexpr std::uintmax_t kMaxSeedBytes = 256 * 1024;

// Writes one seed as g_out/target/name. Empty inputs and inputs over maxBytes are skipped
// silently, neither counted nor treated as errors; for example, a 300 KiB file under the default
// 256 KiB cap is dropped. A failed write prints a message and clears g_ok.
void Save(const std::string& target, const std::string& name, const Bytes& bytes,
          std::uintmax_t maxBytes = kMaxSeedBytes) {
  if (bytes.empty() || bytes.size() > maxBytes) return;
  fs::create_directories(g_out + "/" + target);
  if (!formats::WriteFileAtomic(g_out + "/" + target + "/" + name, bytes)) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
    g_ok = false;
    return;
  }
  ++g_written;
}

// Copies the characters of text, with no terminator, into a byte vector.
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Puts control bytes in front of body, the way fuzzers with leading control bytes read their
// input; for example, Prefixed({3}, {a, b}) gives {3, a, b}.
Bytes Prefixed(std::initializer_list<std::uint8_t> control, const Bytes& body) {
  Bytes out(control);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Reads a whole file in 64 KiB chunks. A file that cannot be opened gives an empty vector, which
// Save then skips. If a read stops early, the bytes read up to that point are returned.
Bytes ReadAll(const fs::path& path) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

// Default content files whose extension (lower case) is `ext`, at most
// `limit` of them, small ones first in name order.
std::vector<fs::path> ContentFiles(const std::string& game, std::string_view ext, std::size_t limit,
                                   std::string_view fileName = {}, std::uintmax_t maxBytes = kMaxSeedBytes) {
  std::vector<fs::path> found;
  std::error_code ec;
  // An empty or non-directory GAME yields no files, so content seeds appear only when the argument
  // names a real directory; errors from these checks go to ec rather than throwing.
  if (game.empty() || !fs::is_directory(game, ec)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(game, ec)) {
    // Files over maxBytes are dropped before the limit is applied, so the limit counts only files
    // small enough to be saved.
    if (!entry.is_regular_file(ec) || entry.file_size(ec) > maxBytes) continue;
    std::string e = entry.path().extension().string();
    // The extension is lowered before comparing, so .PNG and .png both match; ext must be given in
    // lower case with its dot.
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (e != ext) continue;
    // With fileName set, only files of exactly that name count, in whatever folder they sit, for
    // example config.dat.
    if (!fileName.empty() && entry.path().filename() != fileName) continue;
    found.push_back(entry.path());
  }
  // The sort is by full path, and the limit keeps the first limit paths of that order.
  std::sort(found.begin(), found.end());
  if (found.size() > limit) found.resize(limit);
  return found;
}

// Flattens the path relative to game into one file name by replacing '/' with '_'; for example,
// GAME/models/a.tmd becomes models_a.tmd, which keeps the folder in the seed name.
std::string SeedName(const fs::path& path, const std::string& game) {
  std::string name = fs::relative(path, game).string();
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// Write callback for stb_image_write: context is the Bytes vector handed to
// stbi_write_jpg_to_func, and each chunk of size bytes is appended to it.
void AppendToVector(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// Fills level 0 of a new w by h image with a fixed byte pattern; for example, byte 10 is (10 * 37
// + 10 / 4) mod 256 = (370 + 2) mod 256 = 116.
render::Image Gradient(std::uint32_t w, std::uint32_t h, render::PixelFormat format) {
  render::Image image;
  render::CreateImage(w, h, format, 1, 1, image);
  std::vector<std::uint8_t>& texels = image.Level(0);
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = std::uint8_t(i * 37 + i / 4);
  return image;
}

void ImageSeeds(const std::string& game) {
  const render::Image argb = Gradient(9, 7, render::PixelFormat::A8R8G8B8);
  const render::Image xrgb = Gradient(16, 16, render::PixelFormat::X8R8G8B8);
  Save("image_fuzzer", "argb.png", render::EncodePng(argb));
  Save("image_fuzzer", "rgb.png", render::EncodePng(xrgb));
  Save("image_fuzzer", "b24.bmp", render::EncodeBmp(argb, render::BmpDepth::Bits24));
  Save("image_fuzzer", "b32.bmp", render::EncodeBmp(argb, render::BmpDepth::Bits32));
  Save("image_fuzzer", "b4.bmp",
       test::RawBmp(40, 3, -2, 4, 0, {0x33, 0x22, 0x11, 0, 0xCC, 0xBB, 0xAA, 0}, {0x01, 0x00, 0, 0, 0x10, 0x10, 0, 0}));
  Save("image_fuzzer", "b16.bmp", test::RawBmp(40, 2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}));
  Save("image_fuzzer", "v5.bmp", test::RawBmp(124, 1, 1, 32, 3, {}, {0x33, 0x22, 0x11, 0x80}, 0xFF000000));
  Save("image_fuzzer", "t32.tga", test::Tga(2, 2, 32, {0x80112233, 0x00445566, 0xFF778899, 0x10AABBCC}));
  Save("image_fuzzer", "t24.tga", test::Tga(2, 1, 24, {0x112233, 0x445566}));
  Save("image_fuzzer", "rle.tga",
       test::RawTga(0, 10, 0, 0, 2, 2, 24, 0, {0x81, 0x33, 0x22, 0x11, 0x01, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77}));
  Save("image_fuzzer", "mapped.tga",
       test::RawTga(1, 1, 2, 32, 2, 1, 8, 0x20, {0x33, 0x22, 0x11, 0x40, 0x66, 0x55, 0x44, 0xFF, 1, 7}));
  Save("image_fuzzer", "trns.png",
       test::RawPng(2, 1, 8, 3, {0, 0, 1}, {{"PLTE", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}}, {"tRNS", {0x80}}}));
  // A 16 by 16 three-channel buffer for the JPEG encoder, with values wrapping as i * 7 mod 256.
  std::vector<std::uint8_t> rgb(16 * 16 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t(i * 7);
  // Each quality gives one JPEG seed, q50.jpg and q95.jpg, collected through the AppendToVector
  // callback.
  for (int quality : {50, 95}) {
    Bytes jpeg;
    stbi_write_jpg_to_func(AppendToVector, &jpeg, 16, 16, 3, rgb.data(), quality);
    Save("image_fuzzer", "q" + std::to_string(quality) + ".jpg", jpeg);
  }
  // Up to six PNG files from the game content, each named by its flattened path.
  for (const fs::path& png : ContentFiles(game, ".png", 6)) Save("image_fuzzer", SeedName(png, game), ReadAll(png));

  // DDS: uncompressed, compressed, with mips, a cube.
  Save("dds_fuzzer", "argb.dds", render::EncodeDds(argb));
  render::Image dxt;
  render::CreateImage(8, 8, render::PixelFormat::DXT1, 0, 1, dxt);
  Save("dds_fuzzer", "dxt1.dds", render::EncodeDds(dxt));
  // dxt is reused: CreateImage runs on it again for the DXT5 seed after the DXT1 seed has been
  // encoded.
  render::CreateImage(8, 8, render::PixelFormat::DXT5, 1, 1, dxt);
  Save("dds_fuzzer", "dxt5.dds", render::EncodeDds(dxt));
  render::Image cube;
  render::CreateImage(4, 4, render::PixelFormat::A8R8G8B8, 0, 6, cube);
  Save("dds_fuzzer", "cube.dds", render::EncodeDds(cube));
  render::Image r565;
  render::CreateImage(4, 2, render::PixelFormat::R5G6B5, 0, 1, r565);
  Save("dds_fuzzer", "r565.dds", render::EncodeDds(r565));
  // The same cube DDS also seeds the general image loader, which reads DDS as well.
  Save("image_fuzzer", "cube.dds", render::EncodeDds(cube));
}

void FormatSeeds(const std::string& game) {
  // These TMD bytes seed both the format round-trip fuzzer and the model loader, since both take
  // TMD input.
  const Bytes tmd = formats::WriteTmd(test::FixtureTmd());
  Save("tmd_fuzzer", "full.tmd", tmd);
  Save("model_load_fuzzer", "full.tmd", tmd);
  Save("tsn_fuzzer", "full.tsn", formats::WriteTsn(test::FixtureTsn()));
  Save("tsm_fuzzer", "v2.tsm", formats::WriteTsm(test::FixtureTsm(true)));
  Save("tsm_fuzzer", "v1.tsm", formats::WriteTsm(test::FixtureTsm(false)));
  Save("tsa_fuzzer", "tags.tsa", formats::WriteTsa(test::FixtureTsa(true)));
  Save("tsa_fuzzer", "bones.tsa", formats::WriteTsa(test::FixtureTsa(false)));
  // Each version from 1 to 4 gives one TAM seed, shared by the TAM reader fuzzer and the morph
  // loader.
  for (int version = 1; version <= 4; ++version) {
    const Bytes tam = formats::WriteTam(test::FixtureTam(version));
    Save("tam_fuzzer", "v" + std::to_string(version) + ".tam", tam);
    Save("morph_load_fuzzer", "v" + std::to_string(version) + ".tam", tam);
  }
  // Up to 12 content TMD files; each is read twice, once for each target.
  for (const fs::path& file : ContentFiles(game, ".tmd", 12)) {
    Save("tmd_fuzzer", SeedName(file, game), ReadAll(file));
    Save("model_load_fuzzer", SeedName(file, game), ReadAll(file));
  }
  // Stages and skinned characters as the game loads them.
  Save("stage_load_fuzzer", "full.tsn", formats::WriteTsn(test::FixtureTsn()));
  for (const fs::path& file : ContentFiles(game, ".tsn", 4))
    Save("stage_load_fuzzer", SeedName(file, game), ReadAll(file));
  // The skinned object target gets a mesh fixture and a bone animation fixture, then up to four
  // content animations.
  Save("skinned_object_fuzzer", "v2.tsm", formats::WriteTsm(test::FixtureTsm(true)));
  Save("skinned_object_fuzzer", "bones.tsa", formats::WriteTsa(test::FixtureTsa(false)));
  for (const fs::path& file : ContentFiles(game, ".tsa", 4))
    Save("skinned_object_fuzzer", SeedName(file, game), ReadAll(file));
  // The stage video is the only clip; its pictures are small enough for the
  // video fuzzer, so it gets a larger allowance.
  constexpr std::uintmax_t kMaxVideoBytes = 512 * 1024;
  // The 512 KiB cap goes to both the search and Save; if only one of them had it, Save's default
  // cap or the search's filter would drop the clip.
  for (const fs::path& file : ContentFiles(game, ".avi", 2, {}, kMaxVideoBytes))
    Save("video_fuzzer", SeedName(file, game), ReadAll(file), kMaxVideoBytes);
  // Content TAM files seed both the TAM reader and the morph loader, as the fixtures above do.
  for (const fs::path& file : ContentFiles(game, ".tam", 4)) {
    Save("tam_fuzzer", SeedName(file, game), ReadAll(file));
    Save("morph_load_fuzzer", SeedName(file, game), ReadAll(file));
  }
}

// Community song charts: a .chart text and MIDI files with a guitar track.
void SongImportSeeds() {
  // A chart text with [Song], [SyncTrack], [Events] and two note sections; several lines share a
  // tick, such as the two sync changes at 768 and the note pairs at 0, 96 and 192.
  Save("chart_song_fuzzer", "notes.chart",
       Text("[Song]\n{\n  Name = \"Seed\"\n  Artist = \"Band\"\n  Offset = 0.25\n  Resolution = 192\n}\n"
            "[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n  768 = B 150000\n  768 = TS 6 3\n}\n"
            "[Events]\n{\n  0 = E \"section Intro\"\n}\n"
            "[ExpertSingle]\n{\n  0 = N 0 0\n  0 = N 1 0\n  96 = N 2 384\n  96 = N 5 0\n  192 = N 3 0\n"
            "  192 = N 6 0\n  288 = S 2 192\n  288 = N 4 0\n  384 = E solo\n}\n"
            "[HardSingle]\n{\n  0 = N 0 0\n  192 = N 1 96\n}\n"));
  // The tempo track has changes at ticks 0 and 1920 and a time signature at 0; the guitar track
  // below is named as the song fuzzer looks for it.
  test::MidiTrackBuilder tempo;
  tempo.Tempo(0, 500000).TimeSignature(0, 4, 2).Tempo(1920, 400000);
  test::MidiTrackBuilder guitar;
  guitar.Name("PART GUITAR");
  // There are 16 chords, 240 ticks apart; each has one note on each base 60, 72, 84 and 96 shifted
  // by i % 5, so chord 7 gives 62, 74, 86 and 98; the last argument is 200 for every fourth chord
  // and 20 otherwise.
  for (int i = 0; i < 16; ++i) {
    const std::int64_t tick = i * 240;
    for (int base : {60, 72, 84, 96}) guitar.Note(tick, base + i % 5, i % 4 == 0 ? 200 : 20);
  }
  guitar.Note(0, 116, 960).Note(480, 101, 10).Note(720, 102, 10);
  Save("midi_song_fuzzer", "guitar.mid", test::MidiFileBytes({tempo, guitar}, 480));
  test::MidiTrackBuilder single;
  // One self-contained track whose last two notes start together on tick 480.
  single.Name("T1 GEMS").Tempo(0, 600000).Note(0, 96, 10).Note(480, 97, 300).Note(480, 98, 300);
  Save("midi_song_fuzzer", "single.mid", test::MidiFileBytes({single}, 192, 0));
}

void TextSeeds(const std::string& game) {
  // Configuration, with a blank line before more settings.
  Save("config_fuzzer", "lines.dat",
       Text("SCREENWIDTH:800\nSCREENHEIGHT:600\nFOV:25.5\nGAMENAME:Player\nKEYMAP:0:44\nJOYBUTTONMAP:1:3\n"
            "JOYAXISMAP:5:2:-1\n\nMASTERVOLUME:40\n"));
  // The same search runs once for config.dat and once for default_config.dat, each capped at eight
  // files.
  for (const fs::path& file : ContentFiles(game, ".dat", 8, "config.dat"))
    Save("config_fuzzer", SeedName(file, game), ReadAll(file));
  for (const fs::path& file : ContentFiles(game, ".dat", 8, "default_config.dat"))
    Save("config_fuzzer", SeedName(file, game), ReadAll(file));

  // Sectioned data files: effects, set list, animation lists, font files.
  Save("data_file_fuzzer", "sections.dat",
       Text("# comment\n[TIER]\n\t<NAME>\tOpening Act\n\t[SONG]\n\t\t<FILE>\ta.sng\t1\t2.5\n\t[/SONG]\n[/TIER]\n"));
  // Only the first 16 .dat paths in sort order are considered. Each seeds the generic data file
  // fuzzer, and files with a known name also seed the fuzzer that reads that file.
  for (const fs::path& file : ContentFiles(game, ".dat", 16)) {
    Save("data_file_fuzzer", SeedName(file, game), ReadAll(file));
    const std::string name = file.filename().string();
    // Effects and set list seeds keep the plain file name rather than SeedName.
    if (name == "particles.dat" || name == "glows.dat") Save("effects_fuzzer", name, ReadAll(file));
    if (name == "setlist.dat") Save("set_list_fuzzer", name, ReadAll(file));
    if (name == "animation.dat") {
      Save("animation_list_fuzzer", SeedName(file, game), ReadAll(file));
      Save("skinned_animation_list_fuzzer", SeedName(file, game), ReadAll(file));
    }
  }
  for (const fs::path& file : ContentFiles(game, ".ini", 4)) {
    Save("data_file_fuzzer", SeedName(file, game), ReadAll(file));
    // Through the font label fuzzer, 0x45 gives letter spacing 5 - 4 = 1, extra spacing 0, mode
    // bits 2, and a wrap at 0x45 * 2 = 138; the size byte 32 gives a factor of 32 / 32 = 1.0.
    Bytes label = Prefixed({0x45, 32}, ReadAll(file));
    // The zero byte ends the width file; what follows is the label text, including a newline and a
    // two-byte UTF-8 sequence.
    label.push_back(0);
    const std::string text = "Rock on,\nSTRUMVALE 1234 \xc3\xa9";
    label.insert(label.end(), text.begin(), text.end());
    Save("font_label_fuzzer", SeedName(file, game), label);
  }
  Save("set_list_fuzzer", "tiers.dat",
       Text("<TIER>:0:Opening Act\n<TIER>:1:Headliner\n<SONG>:0:First Song:SONGS/a/a.sng\n"
            "<SONG>:1:Second Song:SONGS/b/b.sng\n<SONG>:0:Third:SONGS/c/c.sng\n"));
  Save("animation_list_fuzzer", "list.dat",
       Text("# name, first, last, rate\nexplode\t0\t44\t30\nidle\t45\t60\t15\n<KEY>:explode:10:boom\n"));
  // Events in time order, with press and release pairs and a negative whammy value.
  Save("input_script_fuzzer", "script.txt",
       Text("# time action value\n0.5 green 1\n0.5 strumdown 1\n0.6 strumdown 0\n0.7 green 0\n1.0 whammy -0.5\n"
            "2.0 starpower 1\n2.1 starpower 0\n3 start 1\n3.1 start 0\n3.2 select 1\n"));

  // Charts reach chart building: control byte (difficulty, audio length) first.
  const std::string dense = test::DenseChart(40, true).Text();
  // Three control bytes give three seeds of the same dense chart, named dense0, dense3 and dense6.
  for (std::uint8_t control : {0, 3, 6})
    Save("chart_fuzzer", "dense" + std::to_string(control) + ".sng", Prefixed({control}, Text(dense)));
  test::ChartBuilder tempo = test::DenseChart(12);
  // Two explicit tempo lines replace the builder's own, so the chart includes a tempo change.
  tempo.tempoLines = {"<TEMPO>:0.000000:1.0:0:120.000000", "<TEMPO>:2.000000:1.0:1920:90.000000"};
  Save("chart_fuzzer", "tempo.sng", Prefixed({3}, Text(tempo.Text())));
  // Up to three content charts, each prefixed with control byte 3.
  for (const fs::path& file : ContentFiles(game, ".sng", 3))
    Save("chart_fuzzer", SeedName(file, game), Prefixed({3}, ReadAll(file)));
  SongImportSeeds();
}

void TextureSeeds() {
  // Control byte, base length (little-endian 16 bits), base, alpha picture.
  auto pair = [](std::uint8_t control, const Bytes& base, const Bytes& alpha) {
    // The length is stored low byte first, to match the fuzzer's data[1] | data[2] << 8; for
    // example, a 300-byte base gives 44, 1. The header holds only 16 bits, so a base must stay
    // under 64 KiB for the split to fall in the right place.
    Bytes out = {control, std::uint8_t(base.size()), std::uint8_t(base.size() >> 8)};
    out.insert(out.end(), base.begin(), base.end());
    out.insert(out.end(), alpha.begin(), alpha.end());
    return out;
  };
  const Bytes rgb = render::EncodePng(Gradient(8, 8, render::PixelFormat::X8R8G8B8));
  const Bytes grey = render::EncodeBmp(Gradient(8, 8, render::PixelFormat::X8R8G8B8));
  // Through the texture fuzzer, control 0 means no colour key and a MergeAlpha flag of 0; control
  // 3 turns on both the key and the flag.
  Save("texture_fuzzer", "merge.bin", pair(0, rgb, grey));
  Save("texture_fuzzer", "keyed.bin", pair(3, grey, rgb));
  render::Image cube;
  render::CreateImage(4, 4, render::PixelFormat::A8R8G8B8, 0, 6, cube);
  // A cube DDS as the base also gives the cube-map load real faces, since that load reads the base
  // file.
  Save("texture_fuzzer", "cube.bin", pair(0, render::EncodeDds(cube), rgb));
  render::Image dxtCube;
  render::CreateImage(8, 8, render::PixelFormat::DXT1, 1, 6, dxtCube);
  // The alpha part is empty, so alpha.tex is written with no bytes.
  Save("texture_fuzzer", "dxtcube.bin", pair(1, render::EncodeDds(dxtCube), {}));
}

void ModelFileSeeds() {
  // Sidecar fuzzer: model choice, sidecar JSON, zero byte, material library.
  const std::string sidecar =
      R"({"materials": {"Red": {"attributes": [{"class": "TL Mat", "parameters": {"ColorKey": [1.0, 0.0, 1.0],)"
      R"( "ColorKeyCheckbox": true, "USpinner": 0.5, "HFSpinner": 4}}]}},)"
      R"( "nodes": {"Cube": {"hidden": true, "userText": "x"}}, "splines": []})";
  // Control 0 has bit 0 clear, which picks the OBJ cube; the sidecar JSON, a zero byte and the
  // cube's material library follow.
  Bytes withMtl = Prefixed({0}, Text(sidecar));
  withMtl.push_back(0);
  const std::string mtl = test::ObjCubeMtl();
  withMtl.insert(withMtl.end(), mtl.begin(), mtl.end());
  Save("sidecar_fuzzer", "obj.bin", withMtl);
  // Control 1 picks the glTF quad; with no zero byte the whole rest is sidecar, and cube.mtl is
  // written empty.
  Save("sidecar_fuzzer", "gltf.bin", Prefixed({1}, Text(sidecar)));

  // The first byte picks the importer's format hint: gltf, obj, fbx, 3ds.
  Save("assimp_export_fuzzer", "quad.gltf", Prefixed({0}, Text(test::GltfQuad())));
  Save("assimp_export_fuzzer", "cube.obj", Prefixed({1}, Text(test::ObjCube())));
  Save("assimp_export_fuzzer", "triangle.fbx", Prefixed({2}, Text(test::FbxTriangle())));
  // ThreeDsTriangle is already bytes, so it goes in without Text.
  Save("assimp_export_fuzzer", "triangle.3ds", Prefixed({3}, test::ThreeDsTriangle()));

  // The character fuzzer's first byte picks the hint (gltf first) and options.
  Save("assimp_character_fuzzer", "strip.gltf", Prefixed({0}, Text(test::GltfRiggedStrip())));
  // 0x80 sets the high bit, so the character fuzzer takes the file's own frame range instead of
  // 0-8; 0x40 below turns on onlyPrefixes.
  Save("assimp_character_fuzzer", "strip_range.gltf", Prefixed({0x80}, Text(test::GltfRiggedStrip())));
  Save("assimp_character_fuzzer", "quad.gltf", Prefixed({0x40}, Text(test::GltfQuad())));
}

} // namespace

int main(int argc, char** argv) {
  // OUT is required and GAME optional; without GAME, ContentFiles returns nothing, so only the
  // seeds built here are written.
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUT [GAME_DATA_DIR]\n");
    return 2;
  }
  g_out = argv[1];
  const std::string game = argc == 3 ? argv[2] : "";
  // Each generator runs even after an earlier failure; g_ok records any failure for the exit code.
  ImageSeeds(game);
  FormatSeeds(game);
  TextSeeds(game);
  ModelFileSeeds();
  TextureSeeds();
  std::printf("make_fuzz_seeds: %d seed files in %s\n", g_written, g_out.c_str());
  // Exits with 1 if any write failed, even though the other seeds were still written.
  return g_ok ? 0 : 1;
}
