// Saved screens that carry their keys, --replay of them, and sessions recorded with --record:
// the program run as a process, its PNGs' text chunks read here chunk by chunk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongestKeyScript = 32u << 20;

test::ProcessResult Headless(const std::vector<std::string>& more, const fs::path& snapshots) {
  std::vector<std::string> arguments = {"--headless", "--dir", MORVETH_DATA_DIR, "--snapshots", snapshots.string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return test::RunMorveth(arguments, snapshots.parent_path());
}

std::string Text(const std::string& png, const std::string& keyword) {
  for (const auto& [key, text] : test::PngTextChunks(png)) {
    if (key == keyword) return text;
  }
  return "(none)";
}

// The files of a snapshot but its PNG, which carries how it was made.
std::vector<std::string> ScreenFiles(const fs::path& folder, const std::string& name) {
  std::vector<std::string> files;
  for (const char* extension : {".state", ".txt", ".attr", ".vga", ".dac"}) {
    const fs::path file = folder / (name + extension);
    files.push_back(fs::exists(file) ? test::ReadFile(file) : "");
  }
  return files;
}

struct ChunkCase {
  const char* script;  // ends in <snap s>
  const char* title;
  const char* keys;
};

// The keys are those read up to the screen, compact: no waits where none changed anything.
const ChunkCase kChunkCases[] = {
    {"<snap s>", "the title screen", ""},
    {"<wait 5000><Enter><snap s>", "the main menu", "<Enter>"},
    {"<Enter>m<snap s>", "the Mandelbrot catalogue", "<Enter>m"},
    {"<Enter>J<snap s>", "the Julia catalogue", "<Enter>J"},
    {"<Enter>mc<snap s>", "Mandelbrot picture C (Seahorse), palette 1", "<Enter>mc"},
    {"<Enter>ji3<snap s>", "Julia picture I (Jul8), palette 3", "<Enter>ji3"},
    {"<Enter>ma2s<wait 1000><snap s>", "Mandelbrot picture A (Man), palette 2, turned 10 steps down",
     "<Enter>ma2s<wait 1000>"},
    {"<Enter>ma4r<wait 500>1<snap s>", "Mandelbrot picture A (Man), palette 1", "<Enter>ma4r<wait 500>1"},
    {"<Enter>ma4r<wait 500>x<snap s>", "the Mandelbrot catalogue", "<Enter>ma4r<wait 500>x"},
    {"<Enter>jbr<wait 2000><wait 150>q<snap s>", "Julia picture B (Jul1), palette 1, turned 22 steps up",
     "<Enter>jbr<wait 2200>q"},
    {"<Enter>s<snap s>", "the Sierpinski triangle's level prompt", "<Enter>s"},
    {"<Enter>s1<Backspace>4<Enter><snap s>", "the Sierpinski triangle, level 4", "<Enter>s1<Backspace>4<Enter>"},
    {"<Enter>b<snap s>", "the bifurcation diagram", "<Enter>b"},
    {"<Enter><Right><F1><Alt-X><snap s>", "the Mandelbrot catalogue", "<Enter><Right><F1><Alt-X>"},
    {"<Enter>m<lt><Space><Ctrl-A><Esc><code 200><code 0><code 3><snap s>", "the Mandelbrot catalogue",
     "<Enter>m<lt><Space><Ctrl-A><Esc><code 200><code 0><Ctrl-C>"},
};

class ScreenChunks : public testing::TestWithParam<ChunkCase> {};

TEST_P(ScreenChunks, SayWhatIsShownAndHowItWasReached) {
  const ChunkCase& c = GetParam();
  test::TempDir dir;
  const auto run = Headless({"--keys", c.script}, dir / "out");
  ASSERT_EQ(run.exitCode, 254) << run.err;
  const std::string png = test::ReadFile(dir / "out" / "s.png");
  const auto texts = test::PngTextChunks(png);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].first, "Software");
  EXPECT_EQ(texts[0].second, "morveth 2.00");
  EXPECT_EQ(texts[1].first, "Title");
  EXPECT_EQ(texts[1].second, c.title);
  EXPECT_EQ(texts[2].first, "morveth:keys");
  EXPECT_EQ(texts[2].second, c.keys);
  // Replayed, the keys land on the same screen.
  const auto again = Headless({"--replay", (dir / "out" / "s.png").string(), "--keys", "<snap r>"}, dir / "again");
  ASSERT_EQ(again.exitCode, 254) << again.err;
  EXPECT_EQ(ScreenFiles(dir / "again", "r"), ScreenFiles(dir / "out", "s"));
  EXPECT_EQ(test::ReadFile(dir / "again" / "r.png"), png);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenChunks, testing::ValuesIn(kChunkCases));

// Every stored picture in each preset, while its palette cycles and after: the screen that
// --replay of its snapshot reaches is the snapshot's, file for file.
TEST(Replay, EveryPictureInEveryPresetAndCyclingLandsOnTheSameScreen) {
  const char* const kSnaps[] = {"p1", "p2", "p3", "p4", "cycling", "cycled", "back"};
  for (int picture = 0; picture < 17; ++picture) {
    const bool julia = picture >= 8;
    const char letter = static_cast<char>('a' + (julia ? picture - 8 : picture));
    const std::string open = std::string("<Enter>") + (julia ? 'j' : 'm') + letter;
    const std::string script = open + "<snap p1>2<snap p2>3<snap p3>4<snap p4>s<wait 1234><snap cycling>r<wait " +
                               std::to_string(300 + 77 * picture) + ">1<snap cycled>x<snap back>";
    test::TempDir dir;
    const auto run = Headless({"--keys", script}, dir / "out");
    ASSERT_EQ(run.exitCode, 254) << run.err;
    for (const char* snap : kSnaps) {
      const fs::path png = dir / "out" / (std::string(snap) + ".png");
      const auto again = Headless({"--replay", png.string(), "--keys", "<snap r>"}, dir / snap);
      ASSERT_EQ(again.exitCode, 254) << again.err;
      EXPECT_EQ(ScreenFiles(dir / snap, "r"), ScreenFiles(dir / "out", snap)) << script << " at " << snap;
      EXPECT_EQ(test::ReadFile(dir / snap / "r.png"), test::ReadFile(png)) << script << " at " << snap;
    }
  }
}

// A key-script file replays too, and the keys of --keys follow it.
TEST(Replay, AKeyScriptFileAndThenTheKeysOfTheCommandLine) {
  test::TempDir dir;
  test::WriteFile(dir / "to-picture.keys", "<Enter>\nmd\n");
  const auto run = Headless({"--replay", (dir / "to-picture.keys").string(), "--keys", "3<snap s>"}, dir / "out");
  ASSERT_EQ(run.exitCode, 254) << run.err;
  EXPECT_EQ(Text(test::ReadFile(dir / "out" / "s.png"), "Title"), "Mandelbrot picture D (Buds), palette 3");
  EXPECT_EQ(Text(test::ReadFile(dir / "out" / "s.png"), "morveth:keys"), "<Enter>md3");
}

// A PNG made here: the signature, then chunks of (type, data) with their CRCs, IHDR first.
std::string Crc(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xFFFFFFFFu;
  return {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
          static_cast<char>(crc)};
}
std::string Number(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}
std::string Chunk(const std::string& type, const std::string& data) {
  return Number(static_cast<std::uint32_t>(data.size())) + type + data + Crc(type + data);
}
const std::string kSignature = "\x89PNG\r\n\x1a\n";
const std::string kHeader = Chunk("IHDR", Number(1) + Number(1) + std::string("\x08\x00\x00\x00\x00", 5));
// One grey pixel.
const std::string kEnd = Chunk("IDAT", std::string("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10)) + Chunk("IEND", "");
std::string Keys(const std::string& script) { return Chunk("tEXt", std::string("morveth:keys") + '\0' + script); }

struct HostileCase {
  const char* name;
  std::string file;  // empty: no file at all
  int exitCode;
  const char* says;
};

std::vector<HostileCase> HostileCases() {
  std::string badCrc = Keys("<Enter>m");
  badCrc[badCrc.size() - 1] ^= 1;
  std::string oversized = Number(0x7FFFFFF0u) + "tEXt" + "morveth:keys" + '\0' + "<Enter>";
  return {
      {"NoTextAtAll", kSignature + kHeader + kEnd, 65, "no morveth:keys text"},
      {"OnlyOtherTexts", kSignature + kHeader + Chunk("tEXt", std::string("Title") + '\0' + "x") + kEnd, 65,
       "no morveth:keys text"},
      {"TwoKeyTexts", kSignature + kHeader + Keys("<Enter>") + Keys("<Enter>m") + kEnd, 65, "more than one"},
      {"KeysThatAreNoScript", kSignature + kHeader + Keys("<Enter><Nonsense>") + kEnd, 65, "unknown key name"},
      {"KeysWithAControlCharacter", kSignature + kHeader + Keys("<Enter>\tm") + kEnd, 65, "printable ASCII"},
      {"DamagedKeyText", kSignature + kHeader + badCrc + kEnd, 65, "damaged PNG"},
      {"OversizedChunk", kSignature + kHeader + oversized, 65, "damaged PNG"},
      {"LongerThanAScriptMayBe", kSignature + kHeader + Keys(std::string(kLongestKeyScript + 1, 'q')) + kEnd, 65,
       "a text chunk longer than"},
      {"CutShort", (kSignature + kHeader + Keys("<Enter>m") + kEnd).substr(0, 40), 65, "damaged PNG"},
      {"OnlyTheSignature", kSignature, 65, "damaged PNG"},
      {"NoPngAndNoScript", "\x89PNG but not quite <Enter>", 64, "printable ASCII"},
      {"Missing", "", 66, "cannot read"},
  };
}

class HostileReplay : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileReplay, OneLineItsExitCodeAndNothingReplayed) {
  const HostileCase& c = GetParam();
  test::TempDir dir;
  const fs::path file = dir / "given.png";
  if (!c.file.empty()) test::WriteFile(file, c.file);
  const auto run = Headless({"--replay", file.string(), "--keys", "<snap s>"}, dir / "out");
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.rfind("morveth: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "out")) << "something ran";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileReplay, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(Replay, AFolderOrAnUnreadableFileIsNotRead) {
  test::TempDir dir;
  const auto folder = Headless({"--replay", dir.path().string()}, dir / "out");
  EXPECT_EQ(folder.exitCode, 66) << folder.err;
  test::WriteFile(dir / "locked.png", kSignature + kHeader + Keys("<Enter>") + kEnd);
  fs::permissions(dir / "locked.png", fs::perms::none);
  if (test::ReadFile(dir / "locked.png").empty()) {  // root reads it all the same
    const auto locked = Headless({"--replay", (dir / "locked.png").string()}, dir / "out");
    EXPECT_EQ(locked.exitCode, 66) << locked.err;
  }
  EXPECT_FALSE(fs::exists(dir / "out"));
  // A picture made elsewhere with our keys in it is taken.
  test::WriteFile(dir / "made.png", kSignature + kHeader + Keys("<Enter>b") + kEnd);
  const auto made = Headless({"--replay", (dir / "made.png").string(), "--keys", "<snap s>"}, dir / "made");
  EXPECT_EQ(made.exitCode, 254) << made.err;
  EXPECT_EQ(Text(test::ReadFile(dir / "made" / "s.png"), "Title"), "the bifurcation diagram");
}

TEST(Replay, IsForTheWindowOrHeadlessButPlayOnlyForTheWindow) {
  test::TempDir dir;
  test::WriteFile(dir / "k", "<Enter>");
  const auto both = test::RunMorveth({"--replay", (dir / "k").string(), "--play", (dir / "k").string()}, dir.path());
  EXPECT_EQ(both.exitCode, 64) << both.err;
  const auto play = Headless({"--play", (dir / "k").string()}, dir / "out");
  EXPECT_EQ(play.exitCode, 64) << play.err;
  EXPECT_NE(play.err.find("--play is for the window"), std::string::npos) << play.err;
}

// A session recorded headless: its keys with the waits between them as they were typed, which
// typed again give the same screens.
TEST(Record, TheKeysWithTheirTimingGiveTheSameScreensAgain) {
  test::TempDir dir;
  const std::string script = "<wait 700><Enter><wait 1500>m<wait 20>e3s<wait 2345>r<wait 1111>x<wait 50000>xs12<Enter>";
  const auto run = Headless({"--keys", script, "--record", (dir / "session.keys").string()}, dir / "out");
  ASSERT_EQ(run.exitCode, 254) << run.err;
  // Keys found after a pause are placed where the pause ended: r at the step after 2345 ms.
  EXPECT_EQ(test::ReadFile(dir / "session.keys"),
            "<wait 700><Enter><wait 1500>m<wait 20>e3s<wait 2400>r<wait 1100>x<wait 49956>xs12<Enter>\n");
  const auto again = Headless({"--keys-file", (dir / "session.keys").string()}, dir / "again");
  ASSERT_EQ(again.exitCode, 254) << again.err;
  EXPECT_EQ(ScreenFiles(dir / "again", "exit"), ScreenFiles(dir / "out", "exit"));
  // A relative name is taken from where the program started, not from its --dir.
  const auto relative = Headless({"--keys", "<Enter>", "--record", "relative.keys"}, dir / "out");
  EXPECT_EQ(relative.exitCode, 254) << relative.err;
  EXPECT_EQ(test::ReadFile(dir / "relative.keys"), "<Enter>\n");
  // A recording that cannot be written: the run's own end, then one line and exit code 74.
  fs::create_directory(dir / "in-the-way");
  const auto blocked = Headless({"--keys", "<Enter>", "--record", (dir / "in-the-way").string()}, dir / "out");
  EXPECT_EQ(blocked.exitCode, 74) << blocked.err;
  EXPECT_NE(blocked.err.find("cannot write the recording"), std::string::npos) << blocked.err;
}

// A recording as long as a script may be plays (headless and as a replay), one byte more is
// refused; its screens are too long a way to carry their keys, so they carry none.
TEST(Record, ARecordingOfThirtyTwoMebibytes) {
  test::TempDir dir;
  std::string keys = "<Enter>ma<wait 300>";
  const std::string tail = "1s<wait 2500>x";
  const std::string step = "2<wait 37>3<wait 101>";
  while (keys.size() + step.size() + tail.size() <= kLongestKeyScript) keys += step;
  keys += tail;
  keys += std::string(kLongestKeyScript - keys.size(), '\n');
  ASSERT_EQ(keys.size(), kLongestKeyScript);
  test::WriteFile(dir / "long.keys", keys);
  const auto run = Headless({"--keys-file", (dir / "long.keys").string()}, dir / "out");
  ASSERT_EQ(run.exitCode, 254) << run.err;
  const std::string png = test::ReadFile(dir / "out" / "exit.png");
  EXPECT_EQ(Text(png, "Title"), "the Mandelbrot catalogue");
  EXPECT_EQ(Text(png, "morveth:keys"), "(none)");
  const auto replayed = Headless({"--replay", (dir / "long.keys").string()}, dir / "replayed");
  ASSERT_EQ(replayed.exitCode, 254) << replayed.err;
  EXPECT_EQ(ScreenFiles(dir / "replayed", "exit"), ScreenFiles(dir / "out", "exit"));
  test::WriteFile(dir / "longer.keys", keys + "x");
  const auto longer = Headless({"--keys-file", (dir / "longer.keys").string()}, dir / "longer");
  EXPECT_EQ(longer.exitCode, 64) << longer.err;
  const auto longerReplay = Headless({"--replay", (dir / "longer.keys").string()}, dir / "longer");
  EXPECT_NE(longerReplay.exitCode, 0) << longerReplay.err;
  EXPECT_FALSE(fs::exists(dir / "longer"));
}

}  // namespace
