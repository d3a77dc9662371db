// qortool's pictures against the escape-time loop written plainly, one point after the other:
// the same samples for every kind of lanes this machine has and for any number of threads,
// including points whose values overflow and constants beyond the set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "escape_kernel.h"
#include "escape_time.h"
#include "plain_escape_time.h"

namespace {

using qortool::PictureJob;
using test::PlainPicture;

// Fills the Mandelbrot part and leaves the Julia part as its defaults make it; `kind` tells the
// renderer which of the two to read.
PictureJob Mandelbrot(double re, double im, double width, int iterations) {
  PictureJob job{PictureJob::Kind::Mandelbrot, {}, {}};
  job.mandelbrot.centre = {re, im};
  job.mandelbrot.width = width;
  job.mandelbrot.iterations = iterations;
  return job;
}

PictureJob Julia(double re, double im, double width, int iterations, qortool::JuliaColours colours = {}) {
  PictureJob job{PictureJob::Kind::Julia, {}, {}};
  job.julia.c = {re, im};
  job.julia.width = width;
  job.julia.iterations = iterations;
  job.julia.colours = colours;
  return job;
}

struct JobCase {
  const char* name;
  std::vector<PictureJob> jobs;
};

// GoogleTest finds this by argument type when it prints a parameter; without it a failing case
// would show as raw bytes of the struct.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

const std::vector<JobCase> kJobs = {
    {"WholeSet", {Mandelbrot(-0.65, 0, 3.3, 200)}},
    {"DeepZoom", {Mandelbrot(0.001643721971153, -0.822467633298876, 0.0002, 200)}},
    {"OneIteration", {Mandelbrot(-0.65, 0, 3.3, 1)}},
    {"FarAwayEverythingEscapesAtOnce", {Mandelbrot(40, 40, 3, 200)}},
    {"ValuesOverflowToInfinityAndNaN",
     {Mandelbrot(0, 0, 1e300, 200), Julia(0, 0, 1e306, 50), Julia(std::nan(""), 0, 3, 20)}},
    {"Dendrite", {Julia(0, 1, 3.4, 300, {2, 7, 0})}},
    {"LongAndNegativeColours", {Julia(-0.8, 0.156, 3.4, 1500, {-3, -5, 77})}},
    // |z| may come back below 2 after an escape when |c| is large: the count stops at the first.
    {"ConstantBeyondTheSet", {Julia(-4.41, 0, 9, 60), Julia(2.5, -1.5, 12, 40)}},
    {"SeveralJobsShareTheThreads",
     {Julia(-0.123, 0.745, 3, 300), Mandelbrot(-0.7463, 0.1102, 0.02, 200), Julia(-1, 0, 3.6, 30)}},
};

class Pictures : public testing::TestWithParam<JobCase> {};

TEST_P(Pictures, SameAsThePlainLoopForEveryLanesAndThreads) {
  const JobCase& c = GetParam();
  std::vector<std::vector<std::int16_t>> plain;
  // The reference depends on neither lanes nor threads, so it is worked out once for each job and
  // compared with every combination.
  for (const PictureJob& job : c.jobs) plain.push_back(PlainPicture(job));
  for (const qortool::Lanes lanes : qortool::UsableLanes()) {
    // One thread gives the undivided run, and five are more than the jobs of any case here, which
    // has three at most.
    for (const unsigned threads : {1u, 2u, 5u}) {
      const auto pictures = qortool::RenderPictures(c.jobs, threads, lanes);
      // The sizes are asserted, not just expected, because the loops below index both sides with
      // the same numbers.
      ASSERT_EQ(pictures.size(), plain.size());
      for (std::size_t j = 0; j < plain.size(); ++j) {
        ASSERT_EQ(pictures[j].size(), plain[j].size());
        // Looks for the first sample that differs, so a wrong picture gives one message and not
        // thousands. In equal pictures `first` ends at the size; the message, which indexes with
        // it, is built only on failure and so stays in range.
        std::size_t first = 0;
        while (first < plain[j].size() && pictures[j][first] == plain[j][first]) ++first;
        EXPECT_EQ(first, plain[j].size())
            << qortool::NameOf(lanes) << " lanes, " << threads << " threads, job " << j << ": sample " << first
            << " is " << pictures[j][first] << ", not " << plain[j][first];
      }
    }
  }
}

// GoogleTest takes the case names as part of the test names, so they must be unique and hold
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Jobs, Pictures, testing::ValuesIn(kJobs),
                         [](const testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

TEST(Lanes, PlainCodeEverywhereAndVectorsOnX86) {
  const std::vector<qortool::Lanes> usable = qortool::UsableLanes();
  ASSERT_FALSE(usable.empty());
  EXPECT_EQ(usable.front(), qortool::Lanes::Scalar);
#if defined(__x86_64__)
  // SSE2 belongs to the x86-64 baseline, so it must be listed on any such machine.
  EXPECT_NE(std::find(usable.begin(), usable.end(), qortool::Lanes::Sse2), usable.end());
  // Checked both ways: AVX2 is listed exactly when the processor reports it, since running it
  // elsewhere would be an illegal instruction.
  EXPECT_EQ(std::find(usable.begin(), usable.end(), qortool::Lanes::Avx2) != usable.end(),
            __builtin_cpu_supports("avx2") != 0);
#endif
}

}  // namespace
