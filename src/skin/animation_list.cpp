/*
 * Parses an animation list into AnimationDefinition records, one per animation line in file order,
 * and attaches each <KEY> line to an earlier animation of the same name.
 */
#include "skin/animation_list.h"

#include <cstdlib>

#include "base/path.h"
#include "settings/text_reader.h"

namespace skin {

bool ReadAnimationList(const std::string& listFile, std::vector<AnimationDefinition>& out) {
  out.clear();
  CTextReader reader;
  if (!reader.Open(listFile)) return false;
  const std::string folder = base::DirectoryPart(listFile);
  TokenQueue tokens;
  for (;;) {
    tokens.Clear();
    reader.ReadTokens(tokens, ":\n\t\r");
    // Stops only when end of input came with no tokens, so a last line without a newline is still
    // parsed.
    if (reader.IsEof() && tokens.Empty()) break;
    if (tokens.Size() < 3) continue;
    if (tokens.At(0) == "<KEY>") {
      if (tokens.Size() < 4) continue;
      for (AnimationDefinition& animation : out) {
        // Only the first animation with that name gets the key.
        if (animation.name != tokens.At(1)) continue;
        animation.keys.push_back({tokens.At(3), static_cast<float>(std::atof(tokens.At(2).c_str()))});
        break;
      }
      continue;
    }
    AnimationDefinition animation;
    animation.name = tokens.At(0);
    const std::string& file = tokens.At(1);
    // A leading slash or backslash keeps the name as written; any other name gets the list's
    // folder, as base::DirectoryPart returns it, put in front.
    animation.file = !file.empty() && (file[0] == '/' || file[0] == '\\') ? file : folder + file;
    animation.rate = static_cast<float>(std::atof(tokens.At(2).c_str()));
    out.push_back(std::move(animation));
  }
  return true;
}

} // namespace skin
