// The machine without a backend of its own, and what a backend is handed: the run-time error
// message goes to it, not past it to standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/exit_codes.h"
#include "platform/machine/platform.h"
#include "platform/runtime/console.h"
#include "platform/runtime/runtime_error.h"

namespace {

// The bare machine, keeping the messages it is handed.
class RecordingBackend final : public platform::BareBackend {
 public:
  void ReportRunTimeError(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

int RunOn(platform::Backend* backend, const std::function<void()>& body) {
  platform::InstallBackend(backend);
  platform::ResetVideoHardware();
  ResetConsole();
  const int code = platform::RunProgram(body);
  platform::InstallBackend(nullptr);
  return code;
}

TEST(BareMachine, StandsInWhenNoBackendIsInstalled) {
  platform::InstallBackend(nullptr);
  ASSERT_NE(platform::InstalledBackend(), nullptr);
  EXPECT_FALSE(platform::BufferHasKeyCode());
  EXPECT_FALSE(platform::BreakPending());
  platform::Sleep(1000);
  EXPECT_EQ(platform::Milliseconds(), 0u);  // the clock stands still
}

TEST(BareMachine, AKeyReadEndsTheRunAsAScriptThatRanOut) {
  EXPECT_EQ(RunOn(nullptr, [] { GetKey(); }), platform::kExitScriptDone);
}

TEST(BareMachine, ARunThatReturnsEndsNormally) {
  EXPECT_EQ(RunOn(nullptr, [] { WriteText("done"); }), platform::kExitNormal);
}

TEST(Backend, IsHandedTheRunTimeErrorMessageAsOneLine) {
  RecordingBackend backend;
  EXPECT_EQ(RunOn(&backend, [] { platform::RunTimeError(platform::kFileNotFound); }), platform::kFileNotFound);
  ASSERT_EQ(backend.messages.size(), 1u);
  EXPECT_TRUE(backend.messages[0].starts_with("Runtime error 002 at 0000:")) << backend.messages[0];
  EXPECT_EQ(backend.messages[0].find('\n'), std::string::npos);
  // and the screen shows it at the cursor
  std::string row;
  for (std::size_t c = 0; c < backend.messages[0].size(); ++c) row += static_cast<char>(platform::video.text[2 * c]);
  EXPECT_EQ(row, backend.messages[0]);
}

}  // namespace
