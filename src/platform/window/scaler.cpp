#include "platform/window/scaler.h"

#include <algorithm>
#include <cstring>

namespace platform::window {

int WholeFactor(int sourceSize, int outputSize) {
  return sourceSize > 0 ? std::max(1, (outputSize + sourceSize - 1) / sourceSize) : 1;
}

std::vector<Tap> AxisTaps(ScalerKind kind, int sourceSize, int outputSize) {
  std::vector<Tap> taps;
  if (sourceSize <= 0 || outputSize <= 0) return taps;
  taps.resize(static_cast<std::size_t>(outputSize));
  if (kind == ScalerKind::Nearest) {
    for (int i = 0; i < outputSize; ++i) {
      const int s = static_cast<int>(static_cast<long long>(i) * sourceSize / outputSize);
      taps[i] = {s, s, 0};
    }
    return taps;
  }
  // Each pixel repeated k times makes a picture `repeated` pixels across, at least as many as
  // the window's; window pixel i samples it linearly at its centre, (i + 1/2) * repeated /
  // outputSize - 1/2, as a graphics processor samples a texture. Two repeated pixels are at
  // most one window pixel apart, so only one window pixel can fall between two screen pixels.
  const int k = WholeFactor(sourceSize, outputSize);
  const long long repeated = static_cast<long long>(k) * sourceSize;
  const long long denominator = 2LL * outputSize;
  for (int i = 0; i < outputSize; ++i) {
    const long long numerator = (2LL * i + 1) * repeated - outputSize;
    long long j = 0, fraction = 0;
    if (numerator > 0) {
      j = numerator / denominator;
      fraction = numerator % denominator;
    }
    if (j >= repeated - 1) {
      j = repeated - 1;
      fraction = 0;
    }
    const int a = static_cast<int>(j / k);
    const int b = static_cast<int>((j + 1) / k);
    const int weight = static_cast<int>((fraction * 256 + denominator / 2) / denominator);
    if (a == b || weight == 0) {
      taps[i] = {a, a, 0};
    } else if (weight >= 256) {
      taps[i] = {b, b, 0};
    } else {
      taps[i] = {a, b, weight};
    }
  }
  return taps;
}

void Scaler::Configure(ScalerKind kind, int width, int height, const Rect& place) {
  if (kind == kind_ && width == width_ && height == height_ && place == place_) return;
  kind_ = kind;
  width_ = width;
  height_ = height;
  place_ = place;
  across_ = AxisTaps(kind, width, place.w);
  down_ = AxisTaps(kind, height, place.h);
  for (auto& row : rows_) row.assign(across_.size(), 0);
}

void Scaler::Span(const std::vector<Tap>& taps, int from, int to, int& begin, int& end) {
  // Both `first` and `second` grow along the axis, and `second` is `first` or the one after.
  begin = static_cast<int>(
      std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.second < from; }) - taps.begin());
  end = static_cast<int>(std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.first < to; }) -
                         taps.begin());
}

void Scaler::ScaleRow(const std::uint32_t* source, int begin, int end, std::uint32_t* row) const {
  const Tap* taps = across_.data();
  for (int c = begin; c < end; ++c) {
    const Tap& t = taps[c];
    row[c] = t.weight == 0 ? source[t.first] : Blend(source[t.first], source[t.second], t.weight);
  }
}

Rect Scaler::Scale(const std::uint32_t* picture, const Rect& area, std::uint32_t* output, int outputPitch) {
  if (area.Empty() || place_.Empty() || width_ <= 0 || height_ <= 0) return {};
  const int x0 = std::max(area.x, 0), x1 = std::min(area.x + area.w, width_);
  const int y0 = std::max(area.y, 0), y1 = std::min(area.y + area.h, height_);
  if (x1 <= x0 || y1 <= y0) return {};
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  Span(across_, x0, x1, c0, c1);
  Span(down_, y0, y1, r0, r1);
  if (c1 <= c0 || r1 <= r0) return {};

  rowOf_[0] = rowOf_[1] = -1;  // the picture has changed since the last call
  // The screen row `s` scaled across, kept in one of two slots: rows are asked for in order,
  // so the older one goes, unless it is `keep`, the other row in use.
  auto scaled = [&](int s, int keep) -> const std::uint32_t* {
    for (int slot = 0; slot < 2; ++slot) {
      if (rowOf_[slot] == s) return rows_[slot].data();
    }
    int slot = rowOf_[0] <= rowOf_[1] ? 0 : 1;
    if (keep >= 0 && rowOf_[slot] == keep) slot = 1 - slot;
    ScaleRow(picture + static_cast<std::size_t>(s) * width_, c0, c1, rows_[slot].data());
    rowOf_[slot] = s;
    return rows_[slot].data();
  };
  const std::size_t bytes = static_cast<std::size_t>(c1 - c0) * sizeof(std::uint32_t);
  for (int r = r0; r < r1; ++r) {
    const Tap& t = down_[r];
    std::uint32_t* out = output + static_cast<std::size_t>(place_.y + r) * outputPitch + place_.x;
    if (t.weight == 0) {
      std::memcpy(out + c0, scaled(t.first, -1) + c0, bytes);
      continue;
    }
    const std::uint32_t* a = scaled(t.first, -1);
    const std::uint32_t* b = scaled(t.second, t.first);
    for (int c = c0; c < c1; ++c) out[c] = Blend(a[c], b[c], t.weight);
  }
  return {place_.x + c0, place_.y + r0, c1 - c0, r1 - r0};
}

}  // namespace platform::window
