// The palette menu after a picture, run headless: the scripts type keys at virtual times and
// the DAC snapshots show what the menu did. Each cycling step is one rotation and 100 ms.
#include "palette/palette_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "graphics/graphics_screen.h"
#include "palette/palette_table.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/headless/key_script.h"
#include "platform/machine/forwarding_backend.h"
#include "platform/machine/platform.h"
#include "platform/runtime/console.h"
#include "support/test_support.h"

namespace {

using Preset = void (*)(PaletteColours&);

std::uint8_t PatternColour(int x, int y) { return static_cast<std::uint8_t>(x + 3 * y); }

void DrawPattern(bool slowly) {
  OpenGraphicsScreen();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) PlotPixel(x, y, PatternColour(x, y));
    if (slowly) Pause(1);  // drawing takes 200 ms, as a picture loading from a file does
  }
}

// What the DAC should hold: a freshly loaded preset, then a net number of steps (down
// positive, up negative), each byte's low six bits.
struct Expected {
  Preset preset;
  int stepsDown;
};

std::string ExpectedDac(const Expected& e) {
  PaletteColours table{};
  e.preset(table);
  const int shift = ((e.stepsDown % 256) + 256) % 256;
  std::rotate(table.begin(), table.begin() + shift, table.end());  // entry p := entry p + shift
  std::string dac(reinterpret_cast<const char*>(table.data()), sizeof table);
  for (char& c : dac) c = static_cast<char>(c & 63);
  return dac;
}

struct MenuCase {
  const char* what;
  const char* script;
  bool slowDrawing;
  std::optional<Expected> atMid;  // snapshot "mid", where the script takes one
  Expected atExit;
  int exitCode;
};

const MenuCase kMenuCases[] = {
    // Steps end at 100, 200, 300 ms; the key typed at 250 stops the cycle after the third.
    {"S then 2 loads the band preset at once",
     "S<wait 250><snap mid>2X",
     false,
     Expected{SetRampPalette, 3},
     {SetBandPalette, 0},
     0},
    {"R then X leaves in one key press", "R<wait 250>X", false, std::nullopt, {SetRampPalette, -3}, 0},
    {"a key arriving as a pause ends stops the cycle there",
     "S<wait 1000>X",
     false,
     std::nullopt,
     {SetRampPalette, 10},
     0},
    {"cycling goes on past a snapshot",
     "S<wait 1000><snap mid><wait 50>X",
     false,
     Expected{SetRampPalette, 10},
     {SetRampPalette, 11},
     0},
    {"lower case s and x", "s<wait 450>x", false, std::nullopt, {SetRampPalette, 5}, 0},
    {"a waiting key still allows one step", "SX", false, std::nullopt, {SetRampPalette, 1}, 0},
    {"x leaves", "x", false, std::nullopt, {SetRampPalette, 0}, 0},
    {"Shift-F5 leaves as 0 then X", "<Shift-F5>", false, std::nullopt, {SetRampPalette, 0}, 0},
    {"Insert starts R", "<Insert><wait 450>X", false, std::nullopt, {SetRampPalette, -5}, 0},
    {"Delete starts S", "<Delete><wait 450>X", false, std::nullopt, {SetRampPalette, 5}, 0},
    {"other codes do nothing",
     "<F1>qM5<Right>0Z<snap mid>X",
     false,
     Expected{SetRampPalette, 0},
     {SetRampPalette, 0},
     0},
    {"rotation carries on from a preset", "4S<wait 150>X", false, std::nullopt, {SetInterleavedBandPalette, 2}, 0},
    {"a preset replaces a rotated table", "R<wait 50>3X", false, std::nullopt, {SetInterleavedRampPalette, 0}, 0},
    {"up then down cancel", "S<wait 300>R<wait 300>X", false, std::nullopt, {SetRampPalette, 0}, 0},
    {"without X the menu waits on", "1", false, std::nullopt, {SetRampPalette, 0}, platform::kExitScriptDone},
    // A wait of any length: 10,000,000 steps, of which whole turns of 256 are passed over.
    {"a wait of any length while cycling", "S<wait 999999999>X", false, std::nullopt, {SetRampPalette, 10000000}, 0},
    {"a snapshot far into a cycle",
     "S<wait 999999999><snap mid><wait 50>X",
     false,
     Expected{SetRampPalette, 10000000},
     {SetRampPalette, 10000001},
     0},
    {"a long cycle from a preset", "2R<wait 123456789>X", false, std::nullopt, {SetBandPalette, -1234568}, 0},
    // Nothing typed after S: a minute of cycling, 600 steps, and the run ends in a pause.
    {"cycling until the minute is up", "S", false, std::nullopt, {SetRampPalette, 600}, platform::kExitScriptDone},
    // The keys arrive at 50 ms, while the picture is still being drawn; the menu starts at 200.
    {"2 typed while drawing is the first command", "<wait 50>2X", true, std::nullopt, {SetBandPalette, 0}, 0},
    {"X typed while drawing leaves once drawn", "<wait 50>X", true, std::nullopt, {SetRampPalette, 0}, 0},
    {"S typed while drawing cycles from the start",
     "<wait 50>S<wait 300>X",
     true,
     std::nullopt,
     {SetRampPalette, 2},
     0},
};

TEST(PaletteMenuTest, KeyScripts) {
  for (const MenuCase& c : kMenuCases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.script);
    test::TempDir dir;
    const int exitCode = test::RunHeadless(
        c.script,
        [&c] {
          DrawPattern(c.slowDrawing);
          PaletteMenu();
        },
        dir.path());
    EXPECT_EQ(exitCode, c.exitCode);
    if (c.atMid) {
      EXPECT_EQ(test::ReadFile(dir / "mid.dac"), ExpectedDac(*c.atMid));
    }
    EXPECT_EQ(test::ReadFile(dir / "exit.dac"), ExpectedDac(c.atExit));

    // The picture is never redrawn: only the colours change.
    const std::string vga = test::ReadFile(dir / "exit.vga");
    ASSERT_EQ(vga.size(), 64000u);
    int wrong = 0;
    for (int i = 0; i < 64000; ++i) wrong += static_cast<std::uint8_t>(vga[i]) != PatternColour(i % 320, i / 320);
    EXPECT_EQ(wrong, 0);
  }
}

// The headless backend, counting the DAC uploads: the work a cycle does.
class CountingUploads final : public platform::ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  void DacSet() override {
    ++uploads;
    ForwardingBackend::DacSet();
  }
  long uploads = 0;
};

TEST(PaletteMenuTest, AWaitWhileCyclingCostsAtMostTwoTurnsOfSteps) {
  for (const int wait : {999999999, 123456789, 25600 * 3 + 50, 60000}) {
    SCOPED_TRACE(wait);
    test::TempDir dir;
    platform::headless::KeyScriptError error;
    bool ok = false;
    const auto items = platform::headless::ParseKeyScript("S<wait " + std::to_string(wait) + ">X", error, ok);
    ASSERT_TRUE(ok) << error.message;
    platform::ResetVideoHardware();
    ResetConsole();
    CountingUploads backend(platform::headless::MakeHeadlessBackend(items, dir.path()));
    platform::InstallBackend(&backend);
    const int code = platform::RunProgram([] {
      DrawPattern(false);
      PaletteMenu();
    });
    platform::InstallBackend(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::ReadFile(dir / "exit.dac"), ExpectedDac({SetRampPalette, (wait + 99) / 100}));
    EXPECT_LE(backend.uploads, 2 * 256 + 2);
  }
}

// The minute of a headless run counts from the last key read, not from when the keys were
// typed: 600 commands typed at once, each a step of 100 ms, still all run, and the farewell's
// pause after them is not cut short.
TEST(PaletteMenuTest, AMinuteCountsFromTheLastKeyRead) {
  for (const int commands : {595, 600, 1000}) {
    SCOPED_TRACE(commands);
    std::string keys;
    for (int i = 0; i < commands; ++i) keys += "S1";
    test::TempDir dir;
    const int code = test::RunHeadless(
        keys + "X",
        [] {
          DrawPattern(false);
          PaletteMenu();
          Pause(550);
          EndProgramNormally();
        },
        dir.path());
    EXPECT_EQ(code, 0);
  }
}

}  // namespace
