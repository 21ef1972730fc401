// The command-line exporter as a user runs it: help, argument checks, exit
// codes with their messages, textures written after the model, warnings and
// the summary line.

#include "exporters/hosts/assimp/assimp_scene.h"
#include "formats/tmd.h"
#include "model_check.h"
#include "platform/child_process.h"
#include "real_files.h"
#include "rig_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// A code of -1 marks a run that did not exit normally, keeping it apart from every exit code the
// tool returns.
struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the exporter through the shell with stdout and stderr redirected into files in dir, then
// reads both back. Each call overwrites tool.out and tool.err.
ToolRun Tool(const test::TempDir& dir, const std::string& arguments) {
  const std::string out = dir.File("tool.out"), err = dir.File("tool.err");
  std::string command = std::string(STRUMVALE_EXPORT_TOOL) + " " + arguments + " >" + out + " 2>" + err;
  int status = std::system(command.c_str());
  ToolRun run;
  // WIFEXITED separates a normal exit, whose code WEXITSTATUS extracts from system's status, from
  // death by a signal.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  run.out = read(out);
  run.err = read(err);
  return run;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The material library is written before the OBJ that names it. The returned path is the OBJ's.
std::string CubeInput(const test::TempDir& dir) {
  dir.Write("cube.mtl", test::ObjCubeMtl());
  return dir.Write("cube.obj", test::ObjCube());
}

TEST(ExportToolLine, HelpExplainsEveryOptionOnStdout) {
  test::TempDir dir;
  ToolRun help = Tool(dir, "--help");
  EXPECT_EQ(help.code, 0);
  // Help is not an error, so stderr stays empty and the text goes to stdout.
  EXPECT_TRUE(help.err.empty()) << help.err;
  for (const char* part : {"--scale",
                           "--no-normals",
                           "--preserve-order",
                           "--no-merge",
                           "--selected",
                           "--fbx-raw-units",
                           "--copy-textures",
                           "--overwrite-textures",
                           "--time-limit",
                           "--no-warnings",
                           "Exit codes",
                           "glTF",
                           "FBX",
                           "OBJ",
                           "3DS",
                           "Collada",
                           "Textures:",
                           "selected\": true",
                           "tsm INPUT",
                           "tsa INPUT",
                           "tsn INPUT",
                           "crashes the\nimporter"}) {
    EXPECT_TRUE(Has(help.out, part)) << part;
  }
  // Help on a subcommand also exits 0. A bare call with no arguments is a usage error, code 2,
  // with the usage text on stderr.
  EXPECT_EQ(Tool(dir, "tmd --help").code, 0);
  ToolRun none = Tool(dir, "");
  EXPECT_EQ(none.code, 2);
  EXPECT_TRUE(Has(none.err, "usage"));
}

TEST(ExportToolLine, BadArgumentsAreRefusedBeforeAnythingIsRead) {
  test::TempDir dir;
  const std::string input = CubeInput(dir);
  const std::string original = dir.Read("cube.obj");
  struct Case {
    std::string arguments;
    const char* message;
  };
  const Case cases[] = {
      {"--scale 0", "above 0"},      {"--scale -2", "above 0"},     {"--scale inf", "finite"},
      {"--scale nan", "finite"},     {"--scale 1e99", "finite"},    {"--scale abc", "finite"},
      {"--bogus", "unknown option"}, {"--time-limit 0", "seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The bad option follows valid input and output paths, so only the option itself can cause the
    // refusal.
    ToolRun run = Tool(dir, "tmd " + input + " " + dir.File("out.tmd") + " " + c.arguments);
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    // out.tmd never appears, showing the argument checks run before anything is exported.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.tmd")));
  }
  // The output may not be the input, however it is spelt.
  for (const std::string& output : {input, dir.Path() + "./cube.obj"}) {
    ToolRun run = Tool(dir, "tmd " + input + " " + output);
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Has(run.err, "is the input")) << run.err;
  }
  // After all the refused runs, the input is byte for byte unchanged.
  EXPECT_EQ(dir.Read("cube.obj"), original);
}

TEST(ExportToolLine, NothingToExportIsAnError) {
  test::TempDir dir;
  const std::string input = CubeInput(dir);
  // The cube has no selection data here, so --selected finds nothing and exits with code 3.
  ToolRun unselected = Tool(dir, "tmd " + input + " " + dir.File("a.tmd") + " --selected");
  EXPECT_EQ(unselected.code, 3);
  EXPECT_TRUE(Has(unselected.err, "selected")) << unselected.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.tmd")));

  // Selection and hidden flags come from a JSON file named after the input, keyed by node name.
  dir.Write("cube.obj.strumvale.json", R"({"nodes": {"Cube": {"selected": true}}})");
  EXPECT_EQ(Tool(dir, "tmd " + input + " " + dir.File("b.tmd") + " --selected").code, 0);
  dir.Write("cube.obj.strumvale.json", R"({"nodes": {"Cube": {"hidden": true}}})");
  // A hidden node is left out even without --selected, leaving nothing to export.
  ToolRun hidden = Tool(dir, "tmd " + input + " " + dir.File("c.tmd"));
  EXPECT_EQ(hidden.code, 3);
  EXPECT_TRUE(Has(hidden.err, "hidden")) << hidden.err;
  // A file of lines only: the lines are what cannot be exported.
  ToolRun lines =
      Tool(dir, "tmd " + dir.Write("wire.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n") + " " + dir.File("d.tmd"));
  EXPECT_EQ(lines.code, 3);
  EXPECT_TRUE(Has(lines.err, "points and lines")) << lines.err;
}

TEST(ExportToolLine, UnreadableInputsAndUnwritableOutputsSayWhy) {
  test::TempDir dir;
  const std::string input = CubeInput(dir);
  // A folder named like an output file makes the output path a directory.
  std::filesystem::create_directory(dir.File("folder.tmd"));
  struct Case {
    std::string input, output;
    int code;
    const char* message;
  };
  // Twelve bytes that start a binary glTF, which the tool reports as truncated.
  std::vector<std::uint8_t> glb{'g', 'l', 'T', 'F', 2, 0, 0, 0, 0xFF, 0xFF, 0, 0};
  const Case cases[] = {
      {dir.Write("empty.gltf", ""), dir.File("x.tmd"), 2, "empty"},
      {dir.Write("cut.glb", glb), dir.File("x.tmd"), 2, "truncated"},
      {dir.File("missing.fbx"), dir.File("x.tmd"), 2, "cannot read"},
      {input, dir.File("no/such/folder/x.tmd"), 1, "does not exist"},
      {input, dir.File("folder.tmd"), 1, "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " -> " + c.output);
    ToolRun run = Tool(dir, "tmd " + c.input + " " + c.output);
    EXPECT_EQ(run.code, c.code);
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
  }
}

TEST(ExportToolLine, SummaryWarningsAndOrderOptions) {
  test::TempDir dir;
  const std::string input = CubeInput(dir); // its red.png is missing
  ToolRun run = Tool(dir, "tmd " + input + " " + dir.File("cube.tmd"));
  EXPECT_EQ(run.code, 0) << run.err;
  // The summary goes to stdout, while warnings go to stderr without changing the exit code.
  EXPECT_TRUE(Has(run.out, "1 meshes, 12 triangles")) << run.out;
  EXPECT_TRUE(Has(run.out, "2 materials, 1 textures")) << run.out;
  EXPECT_TRUE(Has(run.err, "texture red.png not found")) << run.err;
  dir.Write("gif.obj", "mtllib gif.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Old\nf 1 2 3\n");
  dir.Write("gif.mtl", "newmtl Old\nmap_Kd old.gif\n");
  // The file holds only a GIF header. The warning comes from the map's format, not from its
  // pixels.
  dir.Write("old.gif", "GIF89a");
  ToolRun gif = Tool(dir, "tmd " + dir.File("gif.obj") + " " + dir.File("gif.tmd"));
  EXPECT_EQ(gif.code, 0);
  EXPECT_TRUE(Has(gif.err, "texture old.gif: the game loads PNG")) << gif.err;
  // --no-warnings removes every line containing "warning", including the missing red.png one.
  ToolRun quiet = Tool(dir, "tmd " + input + " " + dir.File("cube.tmd") + " --no-warnings");
  EXPECT_EQ(quiet.code, 0);
  EXPECT_FALSE(Has(quiet.err, "warning")) << quiet.err;
  // --no-merge alone asks for the order-preserving path it belongs to.
  EXPECT_EQ(Tool(dir, "tmd " + input + " " + dir.File("open.tmd") + " --no-merge").code, 0);
  // 12 triangles with no shared corners give 36 vertices, 3 per triangle.
  EXPECT_EQ(test::ReadExportedTmd(dir.File("open.tmd")).meshes.at(0).vertices.size(), 36u);
}

TEST(ExportToolLine, TexturesFollowTheModelAndNeverReplaceFilesSilently) {
  test::TempDir dir;
  const std::string input = dir.Write("floor.gltf", test::GltfQuad());
  std::filesystem::create_directory(dir.File("out"));
  const std::string model = dir.File("out/floor.tmd");
  // A failed export leaves no texture behind.
  EXPECT_EQ(Tool(dir, "tmd " + input + " " + dir.File("out/missing/floor.tmd")).code, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out/missing")));

  ToolRun first = Tool(dir, "tmd " + input + " " + model);
  ASSERT_EQ(first.code, 0) << first.err;
  formats::TmdFile file = test::ReadExportedTmd(model);
  ASSERT_EQ(file.textures.size(), 1u);
  // The texture name is read from the written model and sits beside it in out/.
  const std::string texture = "out/" + file.textures[0].name;
  // Bytes 1 to 3 of a PNG file spell "PNG".
  EXPECT_EQ(dir.Read(texture).substr(1, 3), "PNG");

  // A user's file under the texture's name is kept on the next export, with a warning, until
  // --overwrite-textures replaces it.
  dir.Write(texture, "mine");
  ToolRun second = Tool(dir, "tmd " + input + " " + model);
  EXPECT_EQ(second.code, 0);
  EXPECT_TRUE(Has(second.err, "exists and is kept")) << second.err;
  EXPECT_EQ(dir.Read(texture), "mine");
  EXPECT_EQ(Tool(dir, "tmd " + input + " " + model + " --overwrite-textures").code, 0);
  EXPECT_EQ(dir.Read(texture).substr(1, 3), "PNG");

  // External textures are copied on request.
  const std::string cube = CubeInput(dir);
  std::filesystem::create_directory(dir.File("maps"));
  // red.png exists only under maps/. The copy lands beside the model as out/red.png.
  dir.Write("maps/red.png", "red pixels");
  ToolRun copied = Tool(dir, "tmd " + cube + " " + dir.File("out/cube.tmd") + " --copy-textures");
  EXPECT_EQ(copied.code, 0) << copied.err;
  EXPECT_EQ(dir.Read("out/red.png"), "red pixels");
}

TEST(ExportToolLine, ModelsTheGameCannotLoadAreRefused) {
  test::TempDir dir;
  // 22000 separate triangles: 66000 vertices, past the game's 65536.
  std::string obj = "o Shards\n";
  for (int t = 0; t < 22000; ++t) {
    const float x = static_cast<float>(t);
    // Each triangle sits at its own x, so no vertices merge: 3 × 22000 = 66000.
    obj += "v " + std::to_string(x) + " 0 0\nv " + std::to_string(x) + " 1 0\nv " + std::to_string(x) + " 0 1\n";
  }
  for (int t = 0; t < 22000; ++t) {
    // OBJ face indices start at 1, so triangle t uses vertices 3t+1 to 3t+3.
    obj += "f " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + " " + std::to_string(3 * t + 3) + "\n";
  }
  const std::string input = dir.Write("shards.obj", obj);
  ToolRun run = Tool(dir, "tmd " + input + " " + dir.File("shards.tmd"));
  EXPECT_EQ(run.code, 4);
  EXPECT_TRUE(Has(run.err, "66000 vertices")) << run.err;
  // A refusal with code 4 writes no model at all.
  EXPECT_FALSE(std::filesystem::exists(dir.File("shards.tmd")));
}

// The files in `dir` (names only).
std::set<std::string> FilesIn(const test::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.insert(entry.path().filename());
  return names;
}

TEST(ExportToolLine, AFileThatCrashesTheImporterIsRefusedAndLeavesNothing) {
  test::TempDir dir;
  // A material library whose colour and texture map come before its first
  // material: libassimp 5.2.5 writes the map into a material that does not
  // exist.
  dir.Write("cube.mtl", "Kd 1 0 0\nmap_Kd red.png\n" + test::ObjCubeMtl());
  const std::string input = dir.Write("cube.obj", test::ObjCube());
  // The probe runs in a child process so that a crash inside the importer ends the child, not the
  // test.
  const platform::ChildOutcome direct = platform::RunInChild([&] {
    exporters::assimp_host::ProbeImport(input, {});
    return 0;
  });
  // If the installed library reads this file without crashing, there is no crash to test, so the
  // test is skipped.
  if (!direct.Crashed()) GTEST_SKIP() << "this libassimp reads the file: " << platform::DescribeChildEnd(direct);

  const std::set<std::string> before = FilesIn(dir);
  const std::pair<std::string, std::string> commands[] = {
      {"tmd", ""}, {"tsm", " --all-objects"}, {"tsa", " --all-objects"}, {"tsn", ""}};
  for (const auto& [command, options] : commands) {
    SCOPED_TRACE(command);
    const std::string output = dir.File("cube." + command);
    ToolRun run = Tool(dir, command + " " + input + " " + output + options);
    EXPECT_EQ(run.code, 4);
    // The message names the input and the signal that ended the importer.
    EXPECT_TRUE(Has(run.err, "refused " + input + ": the importer crashed reading it (signal 11")) << run.err;
    EXPECT_TRUE(Has(run.err, output + " was not written")) << run.err;
    // No output, no temporary file: only the tool's own logs are new.
    std::set<std::string> after = FilesIn(dir);
    after.erase("tool.out");
    after.erase("tool.err");
    EXPECT_EQ(after, before);
  }
  // The same file with its materials in order exports.
  dir.Write("cube.mtl", test::ObjCubeMtl());
  // With the material library rewritten in order, the same OBJ exports with code 0.
  EXPECT_EQ(Tool(dir, "tmd " + input + " " + dir.File("cube.tmd")).code, 0);
}

TEST(ExportToolLine, EverySubcommandEndsWithTheSameExitCodes) {
  test::TempDir dir;
  const std::string cube = CubeInput(dir);
  const std::string strip = dir.Write("strip.gltf", test::GltfRiggedStrip());
  // 1e999 is beyond float range, so the first vertex cannot be finite.
  const std::string infinite = dir.Write("far.obj", "o m_Far\nv 1e999 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  struct Case {
    std::string arguments;
    int code;
    std::string message;
  };
  // Every case writes the same output path, so the file's presence can be checked after each run.
  const std::string out = " " + dir.File("out.x");
  const Case cases[] = {
      {"tsm " + cube + out + " --all-objects", 0, ""},
      {"tsm " + infinite + out, 4, "refused " + infinite + ": node \"m_Far\" has a non-finite"},
      {"tsa " + infinite + out, 4, "non-finite"},
      {"tsn " + infinite + out, 4, "non-finite"},
      // Two million samples are more than an animation file takes.
      {"tsa " + strip + out + " --all-objects --compression 0 --frames 0-2000000", 4, "refused " + strip},
      {"tsm " + cube + out, 3, "nothing to export"},
      {"tsa " + cube + out, 3, "nothing to export"},
      {"tsn " + cube + out + " --selected", 3, "no node is selected"},
      {"tsm " + dir.File("missing.obj") + out + " --all-objects", 2, "cannot read"},
      {"tsn " + cube + " " + dir.File("no/such/folder/out.x"), 1, "was not written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Tool(dir, c.arguments);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    // The output exists exactly when the run succeeds. It is removed after each case so the next
    // case starts without it.
    EXPECT_EQ(std::filesystem::exists(dir.File("out.x")), c.code == 0);
    std::filesystem::remove(dir.File("out.x"));
  }
}

} // namespace
