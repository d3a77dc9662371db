#include "platform/backends/web/web_backend.h"

#include "platform/backends/web/page_calls.h"

namespace platform::web {

void WebBackend::PushKeyCodes(std::span<const std::uint8_t> codes, bool repeat) { keys_.Push(codes, repeat); }

void WebBackend::PushBreak() { keys_.PushBreak(); }

bool WebBackend::BufferHasKeyCode() { return !keys_.Empty(); }

int WebBackend::TakeKeyCode() {
  while (!keys_.BreakPending() && keys_.Empty()) morveth_page_yield(-1);
  if (keys_.BreakPending()) return kBreakWhileWaiting;
  return keys_.Take();
}

void WebBackend::EmptyKeyBuffer() { keys_.Clear(); }

bool WebBackend::BreakPending() { return keys_.BreakPending(); }

void WebBackend::Sleep(unsigned milliseconds) {
  const double end = morveth_page_now() + milliseconds;
  for (double now = morveth_page_now(); now < end; now = morveth_page_now()) {
    morveth_page_yield(static_cast<int>(end - now + 0.999));
  }
}

std::uint64_t WebBackend::Milliseconds() { return static_cast<std::uint64_t>(morveth_page_now()); }

void WebBackend::Bell() { morveth_page_bell(); }

}  // namespace platform::web
