#include "platform/backends/web/web_backend.h"

#include "platform/backends/web/page_calls.h"

namespace platform::web {

void WebBackend::PushKeyCodes(std::span<const std::uint8_t> codes, bool repeat) {
  if (repeat && buffer_.size() >= kRepeatLimit) return;
  buffer_.insert(buffer_.end(), codes.begin(), codes.end());
}

void WebBackend::PushBreak() {
  breakPending_ = true;
  buffer_.push_back(0);
}

bool WebBackend::BufferHasKeyCode() { return !buffer_.empty(); }

int WebBackend::TakeKeyCode() {
  while (!breakPending_ && buffer_.empty()) morveth_page_yield(-1);
  if (breakPending_) return kBreakWhileWaiting;
  const int code = buffer_.front();
  buffer_.pop_front();
  return code;
}

void WebBackend::EmptyKeyBuffer() { buffer_.clear(); }

bool WebBackend::BreakPending() { return breakPending_; }

void WebBackend::Sleep(unsigned milliseconds) {
  const double end = morveth_page_now() + milliseconds;
  for (double now = morveth_page_now(); now < end; now = morveth_page_now()) {
    morveth_page_yield(static_cast<int>(end - now + 0.999));
  }
}

std::uint64_t WebBackend::Milliseconds() { return static_cast<std::uint64_t>(morveth_page_now()); }

void WebBackend::Bell() { morveth_page_bell(); }

}  // namespace platform::web
