/*
 * Exports a loaded chart to one XML song file per difficulty and checks the result codes. The
 * fixture writes a chart whose guitar audio is audio/lead guitar.ogg and loads it. Exports land in
 * that audio folder, named from the chart's stem plus the difficulty, such as songeasy.sng, and
 * the folder is also written into MusicDirectoryHint. A difficulty with no notes gets no file, an
 * export whose path is the loaded chart is refused, and a missing folder fails.
 */
#include "song/chart_xml.h"

#include "song/song_chart.h"
#include "support/chart_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using song::XmlExportResult;

class ChartXmlTest : public ::testing::Test {
protected:
  void Load(test::ChartBuilder builder, const std::string& chartName = "song.sng") {
    // Both tracks lie in dir/audio/, which is where the exported files are expected.
    builder.base = dir.Path() + "audio/backing.ogg";
    builder.guitar = "audio/lead guitar.ogg";
    chartPath = dir.Write(chartName, builder.Text());
    ASSERT_TRUE(chart.Load(chartPath, 3).ok);
  }
  test::TempDir dir;
  std::string chartPath;
  song::SongChart chart;
};

TEST_F(ChartXmlTest, WritesOneFilePerDifficultyWithNotes) {
  test::ChartBuilder b;
  b.title = "Rock & <Roll>";
  b.artist = "The \"Band\"";
  // By the expected output, the arguments are tick, lane, length and difficulty; easy gets three
  // notes, expert two, and medium and hard none, with 960 ticks coming out as 1 second and 480 as
  // 0.5.
  b.Note(960, 1, 0, 0).Note(0, 3, 0, 0).Note(480, 3, 161, 0).Note(0, 0, 0, 3).Note(480, 2, 480, 3);
  Load(b);
  // The output folder must already exist; the last test shows that export fails without it.
  std::filesystem::create_directories(dir.Path() + "audio");
  const XmlExportResult expected[] = {XmlExportResult::Written, XmlExportResult::NoNotes, XmlExportResult::NoNotes,
                                      XmlExportResult::Written};
  // Indices 0 to 3 are easy, medium, hard and expert, as the file names checked next show.
  for (int d = 0; d < 4; ++d) EXPECT_EQ(song::ExportChartXml(chart, d), expected[d]) << d;
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "audio/songeasy.sng"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "audio/songmedium.sng"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "audio/songhard.sng"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "audio/songexpert.sng"));

  const std::string easy = dir.Read("audio/songeasy.sng");
  // Title and artist are escaped for XML: the ampersand, angle brackets and double quotes become
  // entities.
  const std::string expectedText =
      "<?xml version=\"1.0\"?>\n"
      "<Song>\n"
      "\t<Properties>\n"
      "\t\t<Title>Rock &amp; &lt;Roll&gt;</Title>\n"
      "\t\t<Artist>The &quot;Band&quot;</Artist>\n"
      "\t\t<Album>No Album Set</Album>\n"
      "\t\t<Year>0</Year>\n"
      "\t\t<Version>0.1</Version>\n"
      "\t\t<BeatOffset>0.0</BeatOffset>\n"
      "\t\t<HammerOnTime>0.25</HammerOnTime>\n"
      "\t\t<PullOffTime>0.25</PullOffTime>\n"
      "\t\t<AllowableErrorTime>0.25</AllowableErrorTime>\n"
      "\t\t<Length>4</Length>\n"
      "\t\t<MusicFileName>lead guitar.ogg</MusicFileName>\n"
      "\t\t<MusicDirectoryHint>" +
      dir.Path() +
      "audio/</MusicDirectoryHint>\n"
      "\t</Properties>\n"
      "\t<Data>\n"
      // Grouped by lane, each lane in time order; 161 ticks is written as 0.
      "\t\t<Note time=\"1\" duration=\"0\" track=\"1\" />\n"
      "\t\t<Note time=\"0\" duration=\"0\" track=\"3\" />\n"
      "\t\t<Note time=\"0.5\" duration=\"0\" track=\"3\" />\n"
      "\t</Data>\n"
      "</Song>\n";
  EXPECT_EQ(easy, expectedText);
  EXPECT_NE(dir.Read("audio/songexpert.sng").find("<Note time=\"0.5\" duration=\"0.5\" track=\"2\" />"),
            std::string::npos);
}

TEST_F(ChartXmlTest, NeverOverwritesTheChartBeingPlayed) {
  test::ChartBuilder b;
  b.Note(0, 0, 0, 3);
  std::filesystem::create_directories(dir.Path() + "audio");
  // The chart itself is loaded from the path that the expert export would write to.
  Load(b, "audio/songexpert.sng");
  const std::string before = dir.Read("audio/songexpert.sng");
  EXPECT_EQ(song::ExportChartXml(chart, 3), XmlExportResult::SameAsChart);
  EXPECT_EQ(dir.Read("audio/songexpert.sng"), before);
}

TEST_F(ChartXmlTest, MissingDirectoryFailsWithoutWriting) {
  test::ChartBuilder b;
  b.Note(0, 0, 0, 3);
  Load(b);
  // No audio folder is created here, so the write fails.
  EXPECT_EQ(song::ExportChartXml(chart, 3), XmlExportResult::WriteFailed);
}

} // namespace
