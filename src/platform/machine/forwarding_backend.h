// A backend that passes every call on to another one: the base of a backend that changes one or
// two things about an existing one (a test's faults, a fuzz target's quiet end).
#pragma once

#include <memory>
#include <utility>

#include "platform/machine/backend.h"

namespace platform {

class ForwardingBackend : public Backend {
 public:
  explicit ForwardingBackend(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}

  void VideoModeSet() override { inner_->VideoModeSet(); }
  void DacSet() override { inner_->DacSet(); }
  bool BufferHasKeyCode() override { return inner_->BufferHasKeyCode(); }
  int TakeKeyCode() override { return inner_->TakeKeyCode(); }
  void EmptyKeyBuffer() override { inner_->EmptyKeyBuffer(); }
  bool BreakPending() override { return inner_->BreakPending(); }
  void Sleep(unsigned milliseconds) override { inner_->Sleep(milliseconds); }
  std::uint64_t Milliseconds() override { return inner_->Milliseconds(); }
  std::uint64_t LeapWholeTurns(std::uint64_t turn) override { return inner_->LeapWholeTurns(turn); }
  void Bell() override { inner_->Bell(); }
  void ReportRunTimeError(std::string_view message) override { inner_->ReportRunTimeError(message); }
  void ProgramEnding(int exitCode, EndReason reason) override { inner_->ProgramEnding(exitCode, reason); }

 private:
  std::unique_ptr<Backend> inner_;
};

}  // namespace platform
