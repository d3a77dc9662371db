#include "platform/render/scaler.h"

#include <algorithm>
#include <cstring>

namespace platform {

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
  firstOf_.resize(across_.size());
  blended_.clear();
  for (std::size_t c = 0; c < across_.size(); ++c) {
    firstOf_[c] = across_[c].first;
    if (across_[c].weight != 0) blended_.push_back(static_cast<int>(c));
  }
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
  // Every column from its first screen pixel, then the few blended ones again.
  const int* first = firstOf_.data();
  for (int c = begin; c < end; ++c) row[c] = source[first[c]];
  const auto from = std::lower_bound(blended_.begin(), blended_.end(), begin);
  for (auto it = from; it != blended_.end() && *it < end; ++it) {
    const Tap& t = across_[*it];
    row[*it] = Blend(source[t.first], source[t.second], t.weight);
  }
}

template <typename Sink>
Rect Scaler::ScaleWith(const std::uint32_t* picture, const Rect& area, Sink&& sink) {
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  if (!Bounds(area, c0, c1, r0, r1)) return {};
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
  for (int r = r0; r < r1; ++r) {
    const Tap& t = down_[r];
    const std::uint32_t* a = scaled(t.first, -1);
    const std::uint32_t* b = t.weight == 0 ? a : scaled(t.second, t.first);
    sink(r, t, a, b, c0, c1);
  }
  return {place_.x + c0, place_.y + r0, c1 - c0, r1 - r0};
}

namespace {

// `count` pixels of `a` and `b` blended into `out`, channel by channel as Blend does: on the
// bytes with 16-bit arithmetic (a channel times a weight fits), which vectorises everywhere.
void BlendPixels(const std::uint32_t* a, const std::uint32_t* b, int weight, int count, std::uint32_t* out) {
  const auto* __restrict from = reinterpret_cast<const std::uint8_t*>(a);
  const auto* __restrict to = reinterpret_cast<const std::uint8_t*>(b);
  auto* __restrict bytes = reinterpret_cast<std::uint8_t*>(out);
  const std::uint16_t w = static_cast<std::uint16_t>(weight), v = static_cast<std::uint16_t>(256 - weight);
  for (int i = 0; i < 4 * count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(from[i] * v + to[i] * w + 128) >> 8);
  }
}

// One window row from the two screen rows scaled across, columns [c0, c1).
void MakeRow(const Tap& t, const std::uint32_t* a, const std::uint32_t* b, int c0, int c1, std::uint32_t* out) {
  if (t.weight == 0) {
    std::memcpy(out + c0, a + c0, static_cast<std::size_t>(c1 - c0) * sizeof(std::uint32_t));
    return;
  }
  BlendPixels(a + c0, b + c0, t.weight, c1 - c0, out + c0);
}

}  // namespace

Rect Scaler::Scale(const std::uint32_t* picture, const Rect& area, std::uint32_t* output, int outputPitch) {
  return ScaleWith(picture, area,
                   [&](int r, const Tap& t, const std::uint32_t* a, const std::uint32_t* b, int c0, int c1) {
                     MakeRow(t, a, b, c0, c1, output + static_cast<std::size_t>(place_.y + r) * outputPitch + place_.x);
                   });
}

Rect Scaler::ScaleDistinctRows(const std::uint32_t* picture, const Rect& area, std::uint32_t* rows, int rowsPitch,
                               std::vector<int>& rowOf) {
  rowOf.clear();
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  if (!Bounds(area, c0, c1, r0, r1)) return {};
  auto row = [&](int n) { return rows + static_cast<std::size_t>(n) * rowsPitch; };
  int made = 0;
  // Screen rows are scaled across straight into rows of their own, which the window rows that
  // show them alone then name; the last two are remembered, as they are asked for in order.
  int screenRow[2] = {-1, -1}, madeAt[2] = {-1, -1};
  auto scaled = [&](int s, int keep) {
    for (int slot = 0; slot < 2; ++slot) {
      if (screenRow[slot] == s) return madeAt[slot];
    }
    int slot = screenRow[0] <= screenRow[1] ? 0 : 1;
    if (keep >= 0 && screenRow[slot] == keep) slot = 1 - slot;
    ScaleRow(picture + static_cast<std::size_t>(s) * width_, c0, c1, row(made));
    screenRow[slot] = s;
    madeAt[slot] = made;
    return made++;
  };
  Tap previous{-1, -1, 0};
  for (int r = r0; r < r1; ++r) {
    const Tap& t = down_[r];
    if (t == previous) {
      rowOf.push_back(rowOf.back());
      continue;
    }
    previous = t;
    const int a = scaled(t.first, -1);
    if (t.weight == 0) {
      rowOf.push_back(a);
      continue;
    }
    const int b = scaled(t.second, t.first);
    BlendPixels(row(a) + c0, row(b) + c0, t.weight, c1 - c0, row(made) + c0);
    rowOf.push_back(made++);
  }
  return {place_.x + c0, place_.y + r0, c1 - c0, r1 - r0};
}

bool Scaler::Bounds(const Rect& area, int& c0, int& c1, int& r0, int& r1) const {
  if (area.Empty() || place_.Empty() || width_ <= 0 || height_ <= 0) return false;
  const int x0 = std::max(area.x, 0), x1 = std::min(area.x + area.w, width_);
  const int y0 = std::max(area.y, 0), y1 = std::min(area.y + area.h, height_);
  if (x1 <= x0 || y1 <= y0) return false;
  Span(across_, x0, x1, c0, c1);
  Span(down_, y0, y1, r0, r1);
  return c1 > c0 && r1 > r0;
}

int Scaler::DistinctRowsAtMost(int height) { return 2 * height + 1; }

}  // namespace platform
