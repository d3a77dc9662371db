// The bifurcation diagram: the picture of a headless run, the plotting calls of the sweep, and
// how much the exact rounding of the six-byte reals matters.
#include "pictures/bifurcation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/platform.h"
#include "support/test_support.h"

namespace {

using Screen = std::vector<std::uint8_t>;  // 64,000 palette indices

// A store that rounds halfway cases to even instead of up in magnitude.
struct TiesToEvenArithmetic {
  using Real = SixByteReal;
  using Wide = Extended;
  static constexpr Wide kStep = kBifurcationStep;
  static Real Store(Wide value) {
    numeric::ExtendedParts parts = PartsOf(value);
    if ((parts.significand & 0xFFFFFF) == 0x800000 && (parts.significand & 0x1000000) == 0) {
      parts.significand &= ~std::uint64_t{0xFFFFFF};  // the tie goes down to the even neighbour
      value = ExtendedFromParts(parts);
    }
    return StoreReal(value);
  }
  static Wide Load(const Real& stored) { return LoadReal(stored); }
  static std::int32_t Round(Wide value) { return RoundToInteger(value); }
};

// Plain double precision throughout, no six-byte stores.
struct DoubleArithmetic {
  using Real = double;
  using Wide = double;
  static constexpr Wide kStep = 0.00625;
  static Real Store(Wide value) { return value; }
  static Wide Load(Real value) { return value; }
  static std::int32_t Round(Wide value) { return RoundToInteger(value); }
};

struct PlotCount {
  int calls = 0;
  int droppedForX = 0;  // x > 319
  int droppedForY = 0;  // y > 199, x on the screen
  std::set<int> columnsDroppedForY;
  Screen screen = Screen(platform::kVgaBytes, 0);
};

template <class Arithmetic>
PlotCount Sweep() {
  PlotCount count;
  BifurcationState<typename Arithmetic::Real> variables{};
  SweepBifurcation<Arithmetic>(variables, [&](std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
    ++count.calls;
    if (x > 319) {
      ++count.droppedForX;
    } else if (y > 199) {
      ++count.droppedForY;
      count.columnsDroppedForY.insert(x);
    } else {
      count.screen[y * 320 + x] = colour;
    }
  });
  return count;
}

int PixelsThatDiffer(const Screen& a, const Screen& b) {
  int differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  return differ;
}

class BifurcationRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::TempDir dir;
    exitCode_ = test::RunHeadless("<snap diagram>q", BifurcationDiagram, dir.path());
    const std::string vga = test::ReadFile(dir / "diagram.vga");
    screen_.assign(vga.begin(), vga.end());
    exitState_ = test::ReadFile(dir / "exit.state");
  }
  static std::set<int> RowsLitIn(int column) {
    std::set<int> rows;
    for (int y = 0; y < 200; ++y)
      if (screen_[y * 320 + column] != 0) rows.insert(y);
    return rows;
  }
  static inline int exitCode_ = -1;
  static inline Screen screen_;
  static inline std::string exitState_;
};

TEST_F(BifurcationRun, LightsSevenThousandOneHundredFortyFourPixelsInIndexFourteen) {
  EXPECT_EQ(exitCode_, 0);
  EXPECT_EQ(exitState_.substr(0, 9), "mode=text") << "back to text mode after the key";
  ASSERT_EQ(screen_.size(), static_cast<std::size_t>(platform::kVgaBytes));
  int lit = 0, other = 0;
  for (std::uint8_t index : screen_) {
    lit += index == 14;
    other += index != 14 && index != 0;
  }
  EXPECT_EQ(lit, 7144);
  EXPECT_EQ(other, 0);
}

TEST_F(BifurcationRun, ColumnsShowTheOrbitsOfTheirParameter) {
  struct Column {
    int column;
    std::set<int> rows;
  };
  const Column columns[] = {
      {0, {0}},                               // c = -2: 0, -2, 2, 2, ...
      {160, {100, 150}},                      // c just above -1: near 0 and -1 in turn
      {200, {120, 121, 122, 127, 128, 129}},  // near the first period doubling, not settled
      {240, {118}},                           // c just above -0.5: one fixed point
  };
  for (const Column& c : columns) {
    EXPECT_EQ(RowsLitIn(c.column), c.rows) << "column " << c.column;
  }
  EXPECT_FALSE(RowsLitIn(319).empty());
}

TEST_F(BifurcationRun, SweepOfThePictureIsTheOneCounted) {
  EXPECT_EQ(PixelsThatDiffer(screen_, Sweep<SixByteValueArithmetic>().screen), 0);
}

TEST(BifurcationSweep, MakesFiftyFourThousandCallsOfWhichSomeAreClipped) {
  const PlotCount count = Sweep<SixByteValueArithmetic>();
  EXPECT_EQ(count.calls, 54000);       // 360 columns x 150 points
  EXPECT_EQ(count.droppedForX, 6000);  // columns 320 to 359
  EXPECT_EQ(count.droppedForY, 3);
  EXPECT_EQ(count.columnsDroppedForY, std::set<int>{1});  // row 200, x = -2
}

TEST(BifurcationSweep, LeavesTheLastValuesInTheProgramWideVariables) {
  ASSERT_EQ(test::RunHeadless("q", BifurcationDiagram), 0);
  EXPECT_NEAR(static_cast<double>(LoadReal(BifurcationVariables.c)), 0.2500000000805, 0.5e-13);
  EXPECT_EQ(BifurcationVariables.n, 201);
  EXPECT_NEAR(static_cast<double>(LoadReal(BifurcationVariables.X)), 359.00000001304, 0.5e-11);  // the last column
}

// The picture depends on the exact rounding of every store. The six bytes themselves and the
// kept values the generator holds them as must agree to the pixel; rounding ties to even, or
// computing in plain doubles, changes the picture.
TEST(BifurcationSweep, ExactRoundingMatters) {
  const Screen exact = Sweep<SixByteArithmetic>().screen;
  struct Model {
    const char* name;
    Screen screen;
    int differ;
  };
  const Model models[] = {
      {"six-byte values held as kept values", Sweep<SixByteValueArithmetic>().screen, 0},
      {"stores rounding ties to even", Sweep<TiesToEvenArithmetic>().screen, 64},
      {"double precision, no six-byte stores", Sweep<DoubleArithmetic>().screen, 4650},
  };
  for (const Model& m : models) {
    EXPECT_EQ(PixelsThatDiffer(exact, m.screen), m.differ) << m.name;
  }
}

// Keys typed during the sweep wait: the first ends the picture, the next reaches the main menu.
TEST(BifurcationProgram, KeysTypedAheadReachTheMainMenu) {
  test::TempDir dir;
  const test::ProcessResult run =
      test::RunMorveth({"--headless", "--keys", " bq<snap menu>x", "--snapshots", dir.path().string()}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> rows = test::SnapshotRows(dir.path(), "menu");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[3].substr(0, 12), "     MORVETH");
}

}  // namespace
