// Long sessions of the program as a process: a million main-menu and catalogue showings, and
// thousands of pictures in one visit to a catalogue. Each ends as asked, without error 202,
// and its resident memory does not grow while it runs.
#include <gtest/gtest.h>

#include <string>

#include "stress_support.h"
#include "support/test_support.h"

namespace {

struct Session {
  const char* name;
  std::string keys;
  long showings;  // screens shown, for the record
};

std::string Repeat(const std::string& keys, long times) {
  std::string out;
  out.reserve(keys.size() * static_cast<std::size_t>(times));
  for (long i = 0; i < times; ++i) out += keys;
  return out;
}

// Pictures from every letter of both catalogues, each left with X back into the same visit;
// four visits, so that every kind of work is done early in the run.
std::string ManyPictures(long pictures) {
  std::string keys = "<Enter>";
  for (int visit = 0; visit < 4; ++visit) {
    const bool julia = visit % 2 == 1;
    keys += julia ? "j" : "m";
    for (long i = 0; i < pictures / 4; ++i) keys += std::string(1, static_cast<char>('a' + i % (julia ? 9 : 8))) + "x";
    keys += "x";
  }
  return keys + "x";
}

void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

class LongSession : public testing::TestWithParam<Session> {};

TEST_P(LongSession, EndsWithExitAndFlatMemory) {
  const Session& s = GetParam();
  test::TempDir dir;
  test::WriteFile(dir / "session.keys", s.keys);
  const auto run = stress::RunWatched({"--headless", "--keys-file", (dir / "session.keys").string(), "--dir",
                                       MORVETH_DATA_DIR, "--snapshots", dir.path().string()},
                                      dir.path(), 600);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const long growth = stress::ResidentGrowthKb(run.residentKb);
  EXPECT_LE(growth, 2048) << "resident memory grew by " << growth << " kB over " << s.showings << " showings (peak "
                          << run.peakKb << " kB, " << run.residentKb.size() << " samples)";
  RecordProperty("showings", std::to_string(s.showings));
  RecordProperty("peak_kb", std::to_string(run.peakKb));
  RecordProperty("growth_kb", std::to_string(growth));
}

const long kMenuRounds = stress::Scaled(500000, 1000);  // "mx": a catalogue and a menu showing each
const long kPictures = stress::Scaled(4000, 100);

INSTANTIATE_TEST_SUITE_P(Sessions, LongSession,
                         testing::Values(Session{"MenuAndCatalogueShowings",
                                                 "<Enter>" + Repeat("mx", kMenuRounds) + "x", 2 * kMenuRounds + 2},
                                         Session{"PicturesInOneVisit", ManyPictures(kPictures), 2 * kPictures + 10}),
                         [](const testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

}  // namespace
