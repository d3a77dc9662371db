// Every SDL call that can fail is checked; a failure becomes an SdlFailure naming the call.
#pragma once

#include <SDL.h>

#include <string>

namespace platform::window {

struct SdlFailure {
  std::string what;
};

inline void Check(int result, const char* call) {
  if (result < 0) throw SdlFailure{std::string(call) + ": " + SDL_GetError()};
}

template <typename T>
T* Check(T* result, const char* call) {
  if (!result) throw SdlFailure{std::string(call) + ": " + SDL_GetError()};
  return result;
}

}  // namespace platform::window
