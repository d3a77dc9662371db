// The escape-time loop over a group of lanes, written once for every kind of register. `Ops`
// gives the register type and its operations; each file that instantiates this gives its own
// Ops in an unnamed namespace, so every instantiation stays in that file (and in the
// instruction set that file is compiled for). For the same reason nothing here calls into the
// standard library.
//
// A lane whose point is done takes the next point of the feed at once, so the registers stay
// full while the counts of neighbouring points differ. Step by step, for each lane:
//   if (count == limit) the lane is done, with `count`;
//   zr2 = zr * zr; zi2 = zi * zi;
//   if (!(zr2 + zi2 <= 4)) the lane is done, with `count`;
//   count += 1; zri = zr * zi; zr = zr2 - zi2 + cr; zi = zri + zri + ci;
#pragma once

#include "escape_kernel.h"

namespace qortool::escape_lanes {

template <class Ops, int kGroups>
void Run(EscapeFeed& feed) {
  using V = typename Ops::Vector;
  constexpr int kWidth = Ops::kWidth;
  constexpr int kLanes = kWidth * kGroups;
  constexpr unsigned kAllGoOn = (1u << kLanes) - 1;
  // The registers stop to hand out new points once this many lanes have escaped.
  constexpr int kEscapesPerStop = kLanes >= 4 ? kLanes * 3 / 4 : 1;

  // The lanes' state between the registers' stretches of work. A lane with nothing left to do
  // stays at z = 0, c = 0, which never escapes, and its limit is never reached.
  alignas(64) double zr[kLanes], zi[kLanes], cr[kLanes], ci[kLanes];
  int count[kLanes], limit[kLanes];
  std::int16_t* out[kLanes];
  const std::int16_t* values[kLanes];
  int working = 0;

  EscapeBatch batch;
  int taken = 0;
  bool more = true;
  auto take = [&](int lane) {
    while (more && taken == batch.size) {
      more = feed.Next(batch);
      taken = 0;
    }
    count[lane] = 0;
    if (!more) {
      zr[lane] = zi[lane] = cr[lane] = ci[lane] = 0;
      limit[lane] = 0x7FFFFFFF;
      out[lane] = nullptr;
      return;
    }
    const EscapePoint& p = batch.points[taken];
    zr[lane] = p.zr;
    zi[lane] = p.zi;
    cr[lane] = p.cr;
    ci[lane] = p.ci;
    limit[lane] = batch.limit;
    out[lane] = batch.out + taken;
    values[lane] = batch.values;
    ++taken;
    ++working;
  };
  for (int lane = 0; lane < kLanes; ++lane) take(lane);

  const V four = Ops::Broadcast(4.0);
  V vzr[kGroups], vzi[kGroups], vcr[kGroups], vci[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    vzr[g] = Ops::Load(zr + g * kWidth);
    vzi[g] = Ops::Load(zi + g * kWidth);
    vcr[g] = Ops::Load(cr + g * kWidth);
    vci[g] = Ops::Load(ci + g * kWidth);
  }
  int escapedAt[kLanes];
  while (working > 0) {
    // As many steps as the lane nearest its limit may take, and only until a few lanes have
    // escaped: a lane that escapes stops counting and waits (its registers go on with values
    // nobody reads), so the rest need not stop for it.
    int steps = limit[0] - count[0];
    for (int lane = 1; lane < kLanes; ++lane) {
      if (limit[lane] - count[lane] < steps) steps = limit[lane] - count[lane];
    }
    unsigned goingOn = kAllGoOn;
    int escapes = 0;
    int step = 0;
    for (; step < steps; ++step) {
      V zr2[kGroups], zi2[kGroups];
      unsigned inside = 0;
      for (int g = 0; g < kGroups; ++g) {
        zr2[g] = Ops::Mul(vzr[g], vzr[g]);
        zi2[g] = Ops::Mul(vzi[g], vzi[g]);
        inside |= Ops::Bits(Ops::LessOrEqual(Ops::Add(zr2[g], zi2[g]), four)) << (g * kWidth);
      }
      if ((inside & goingOn) != goingOn) {
        for (unsigned now = goingOn & ~inside; now != 0; now &= now - 1) {
          escapedAt[__builtin_ctz(now)] = step;
          ++escapes;
        }
        goingOn &= inside;
        if (escapes >= kEscapesPerStop) break;
      }
      for (int g = 0; g < kGroups; ++g) {
        const V zri = Ops::Mul(vzr[g], vzi[g]);
        vzr[g] = Ops::Add(Ops::Sub(zr2[g], zi2[g]), vcr[g]);
        vzi[g] = Ops::Add(Ops::Add(zri, zri), vci[g]);
      }
    }
    // The lanes that escaped or reached their limit hand in their counts and take new points.
    // The others go on where they are; so does a lane that escaped at the very step the
    // registers stopped, before it took that step.
    unsigned done = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
      if ((goingOn >> lane) & 1u) {
        count[lane] += step;
        if (count[lane] >= limit[lane]) done |= 1u << lane;
      } else {
        count[lane] += escapedAt[lane];
        done |= 1u << lane;
      }
    }
    if (done == 0) continue;
    // Only the registers with a new point are rebuilt, from their lanes one by one: a whole
    // register read back straight after single lanes were written would wait for them.
    constexpr unsigned kGroupLanes = (1u << kWidth) - 1;
    for (int g = 0; g < kGroups; ++g) {
      if (((done >> (g * kWidth)) & kGroupLanes) == 0) continue;
      Ops::Store(zr + g * kWidth, vzr[g]);
      Ops::Store(zi + g * kWidth, vzi[g]);
    }
    for (unsigned lanes = done; lanes != 0; lanes &= lanes - 1) {
      const int lane = __builtin_ctz(lanes);
      *out[lane] = values[lane][count[lane]];
      --working;
      take(lane);
    }
    for (int g = 0; g < kGroups; ++g) {
      if (((done >> (g * kWidth)) & kGroupLanes) == 0) continue;
      vzr[g] = Ops::Assemble(zr + g * kWidth);
      vzi[g] = Ops::Assemble(zi + g * kWidth);
      vcr[g] = Ops::Assemble(cr + g * kWidth);
      vci[g] = Ops::Assemble(ci + g * kWidth);
    }
  }
}

}  // namespace qortool::escape_lanes
