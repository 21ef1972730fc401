// `strumvale-tool inspect FILE` for images (DDS, PNG, JPEG, BMP, TGA): the
// image as the game's loader decodes it, as JSON.
// `strumvale-tool convert-image IN OUT [--mips] [--colorkey AARRGGBB]`: loads
// an image as the game would and writes it by OUT's extension (.png, .bmp
// or .dds; --mips builds a box-filtered mip chain for DDS output).

#include "command.h"
#include "json_output.h"

#include "base/path.h"
#include "render/dds.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/image_write.h"

#include <cstdio>
#include <cstdlib>

namespace tool {
namespace {

// DDS is recognised from its header bytes whatever the extension; every other format only by
// extension.
bool AcceptsImage(const std::string& path, std::span<const std::uint8_t> head) {
  const std::string ext = base::LowerExtension(path);
  return render::IsDds(head) || ext == ".dds" || ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" ||
         ext == ".tga";
}

int InspectImage(const std::string& path, const Args&) {
  render::Image image;
  std::string error;
  if (!render::LoadImageFile(path, image, &error)) {
    std::fprintf(stderr, "strumvale-tool: %s is not loaded: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  Json levels = Json::array();
  // Reports the size of each mip level and the byte length of its data.
  for (std::uint32_t level = 0; level < image.mipLevels; ++level) {
    levels.push_back({{"width", image.LevelWidth(level)},
                      {"height", image.LevelHeight(level)},
                      {"bytes", image.Level(level).size()}});
  }
  const Json doc = {{"file", path},
                    {"width", image.width},
                    {"height", image.height},
                    {"format", render::PixelFormatName(image.format)},
                    {"sourceFormat", render::PixelFormatName(image.sourceFormat)},
                    {"hasAlpha", render::HasAlphaChannel(image.sourceFormat)},
                    {"faces", image.faces},
                    {"mipLevels", image.mipLevels},
                    {"levels", levels}};
  PrintJson(doc);
  return 0;
}

// args[0] is the input and args[1] the output; fewer than two arguments prints the usage and exits
// with 2.
int ConvertImageCommand(const Args& args) {
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: strumvale-tool convert-image IN OUT [--mips] [--colorkey AARRGGBB]\n");
    return 2;
  }
  std::optional<std::uint32_t> colorKey;
  const std::string key = OptionValue(args, "--colorkey");
  // The key is parsed as hexadecimal, so "FF00FF00" gives 0xFF00FF00; parsing stops at the first
  // character that is not a hex digit.
  if (!key.empty()) colorKey = static_cast<std::uint32_t>(std::strtoul(key.c_str(), nullptr, 16));
  render::Image image;
  std::string error;
  if (!render::LoadImageFile(args[0], image, &error, colorKey)) {
    std::fprintf(stderr, "strumvale-tool: %s is not loaded: %s\n", args[0].c_str(), error.c_str());
    return 1;
  }
  if (HasFlag(args, "--mips")) {
    // A compressed image is decompressed in place before its mips are built; a failed
    // decompression returns 1 without a message.
    if (render::IsCompressed(image.format) && !render::DecompressImage(image, image)) return 1;
    if (!render::GenerateMipChain(image)) {
      std::fprintf(stderr, "strumvale-tool: cannot build mip levels\n");
      return 1;
    }
  }
  // SaveImageFile picks the output encoding from OUT's extension.
  if (!render::SaveImageFile(args[1], image)) {
    std::fprintf(stderr, "strumvale-tool: cannot write %s\n", args[1].c_str());
    return 1;
  }
  return 0;
}

InspectorRegistrar registrar({"images .dds .png .jpg .bmp .tga (as the game decodes them)", AcceptsImage,
                              InspectImage});
// convert-image is registered as a command of its own, separately from the inspector above.
CommandRegistrar convert({"convert-image", "convert-image IN OUT [--mips] [--colorkey AARRGGBB]: re-encode an image",
                          ConvertImageCommand});

} // namespace
} // namespace tool
