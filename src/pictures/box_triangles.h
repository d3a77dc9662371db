// Triangles whose corners all lie in one 2x2 box of points, as every triangle of a deep
// Sierpinski level does. Halving keeps the three corner triangles of such a triangle in the
// same box, so there are only 256 kinds of them, and what one draws at a given level is a stamp
// of at most four pixels. From a low level on the stamps repeat with the level: the tables
// below are built and that is checked when the program is compiled, so a triangle of this kind
// costs the same at level 500 as at level 2.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/draw_line.h"

namespace box_triangles {

// A box triangle, relative to the box's low corner (x, y, with y pointing up as the triangle's
// corners do): bits 0-2 the x offsets (0 or 1) of corners 1 to 3, bits 3-5 their y offsets,
// bit 6 set when the box's x lies below 0, bit 7 likewise for y. The sign matters because a
// 16-bit sum is halved toward zero: two different offsets halve to 0 at or above 0, to 1 below.
using State = std::uint8_t;
constexpr int kStates = 256;

// A stamp: for each point of the box (slot x offset + 2 * y offset), what the last write there
// leaves. The colours are symbolic: the one TriangleColour had when the triangle began, or the
// one a finished triangle of level m leaves (m * 36 + 35).
constexpr std::int16_t kUntouched = -1;
constexpr std::int16_t kEntryColour = 0;  // m >= 1: the colour after a finished level-m triangle
using Stamp = std::array<std::int16_t, 4>;

constexpr int Slot(int xOffset, int yOffset) { return xOffset + 2 * yOffset; }

constexpr State Make(const int (&x)[3], const int (&y)[3], State signs) {
  return static_cast<State>(x[0] | x[1] << 1 | x[2] << 2 | (y[0] | y[1] << 1 | y[2] << 2) << 3 | (signs & 0xC0));
}

// Corner triangle `which` (0 to 2) of s, in the same box: (A, mid AB, mid AC), (B, mid BC, mid BA),
// (C, mid CA, mid CB).
constexpr State Child(State s, int which) {
  int x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = (s >> i) & 1;
    y[i] = (s >> (3 + i)) & 1;
  }
  const int xHalf = (s & 0x40) ? 1 : 0, yHalf = (s & 0x80) ? 1 : 0;
  auto mid = [](int p, int q, int half) { return p == q ? p : half; };
  const int a = which, b = (which + 1) % 3, c = (which + 2) % 3;
  // The second corner of each child is the midpoint toward the next corner in the order
  // A->B, B->C, C->A, the third toward the one after.
  const int cx[3] = {x[a], mid(x[a], x[b], xHalf), mid(x[a], x[c], xHalf)};
  const int cy[3] = {y[a], mid(y[a], y[b], yHalf), mid(y[a], y[c], yHalf)};
  return Make(cx, cy, s);
}

// Level 0: the outline A-B, B-C, C-A by the line rule, on the screen, where y points down.
constexpr Stamp Outline(State s) {
  Stamp stamp{kUntouched, kUntouched, kUntouched, kUntouched};
  std::int16_t x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = static_cast<std::int16_t>((s >> i) & 1);
    y[i] = static_cast<std::int16_t>(-((s >> (3 + i)) & 1));
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    TraceLine(x[i], y[i], x[j], y[j],
              [&stamp](std::int16_t px, std::int16_t py) { stamp[Slot(px, -py)] = kEntryColour; });
  }
  return stamp;
}

// Level `level` >= 1 from the stamps of the three children one level down: the last child
// that touches a point decides it. At level 1 all three children are outlines in the entry
// colour; above, the second and third begin with the colour the first one left.
constexpr Stamp Compose(const Stamp& first, const Stamp& second, const Stamp& third, int level) {
  Stamp stamp{};
  const Stamp* children[3] = {&first, &second, &third};
  for (int slot = 0; slot < 4; ++slot) {
    std::int16_t value = kUntouched;
    for (int which = 2; which >= 0 && value == kUntouched; --which) {
      const std::int16_t v = (*children[which])[slot];
      if (v == kUntouched) continue;
      value = (v == kEntryColour && which > 0 && level >= 2) ? static_cast<std::int16_t>(level - 1) : v;
    }
    stamp[slot] = value;
  }
  return stamp;
}

// Above the stable level every slot is one of: untouched, the entry colour, a fixed level's
// colour, or the colour of the level `back` below the triangle's own.
struct Rule {
  enum Kind : std::uint8_t { Untouched, Entry, Fixed, Below } kind = Untouched;
  std::int16_t value = 0;  // Fixed: the level; Below: how far below
  friend constexpr bool operator==(const Rule&, const Rule&) = default;
};

constexpr int kLevelsTried = 16;

struct Tables {
  Stamp byLevel[kLevelsTried][kStates]{};
  std::array<Rule, 4> rules[kStates]{};
  int stableLevel = -1;  // from this level on the rules give every stamp; -1: not found
};

// The rules that take the stamps of levels l and l + 1 one to the other, if every slot of every
// state has one.
constexpr bool RulesBetween(const Stamp (&lower)[kStates], const Stamp (&upper)[kStates], int level,
                            std::array<Rule, 4> (&rules)[kStates]) {
  for (int s = 0; s < kStates; ++s) {
    for (int slot = 0; slot < 4; ++slot) {
      const std::int16_t a = lower[s][slot], b = upper[s][slot];
      Rule& rule = rules[s][slot];
      if (a == kUntouched || b == kUntouched || a == kEntryColour || b == kEntryColour) {
        if (a != b) return false;
        rule = {a == kUntouched ? Rule::Untouched : Rule::Entry, 0};
      } else if (a == b) {
        rule = {Rule::Fixed, a};
      } else if (b == a + 1) {
        rule = {Rule::Below, static_cast<std::int16_t>(level - a)};
      } else {
        return false;
      }
    }
  }
  return true;
}

// The rules hold at every higher level when composing the children's rules gives each state's
// own rules back: then level l + 1 follows from level l by the rules, for every l from here on.
constexpr bool RulesCompose(const std::array<Rule, 4> (&rules)[kStates]) {
  for (int s = 0; s < kStates; ++s) {
    for (int slot = 0; slot < 4; ++slot) {
      Rule composed{};
      for (int which = 2; which >= 0 && composed.kind == Rule::Untouched; --which) {
        const Rule r = rules[Child(static_cast<State>(s), which)][slot];
        if (r.kind == Rule::Untouched) continue;
        if (r.kind == Rule::Entry) {
          composed = which > 0 ? Rule{Rule::Below, 1} : r;
        } else if (r.kind == Rule::Below) {
          composed = {Rule::Below, static_cast<std::int16_t>(r.value + 1)};
        } else {
          composed = r;
        }
      }
      if (!(composed == rules[s][slot])) return false;
    }
  }
  return true;
}

constexpr Tables BuildTables() {
  Tables t;
  for (int s = 0; s < kStates; ++s) t.byLevel[0][s] = Outline(static_cast<State>(s));
  for (int level = 1; level < kLevelsTried; ++level) {
    for (int s = 0; s < kStates; ++s) {
      const auto state = static_cast<State>(s);
      t.byLevel[level][s] = Compose(t.byLevel[level - 1][Child(state, 0)], t.byLevel[level - 1][Child(state, 1)],
                                    t.byLevel[level - 1][Child(state, 2)], level);
    }
    // Level 1 composes by a rule of its own, so the search starts from the pair (1, 2).
    const int lower = level - 1;
    if (lower >= 1 && RulesBetween(t.byLevel[lower], t.byLevel[level], lower, t.rules) && RulesCompose(t.rules)) {
      t.stableLevel = lower;
      return t;
    }
  }
  return t;
}

inline constexpr Tables kTables = BuildTables();
static_assert(kTables.stableLevel >= 1, "box triangles must repeat with the level");

// The stamp of s at any level from 0 up.
constexpr Stamp StampAt(State s, int level) {
  if (level <= kTables.stableLevel) return kTables.byLevel[level][s];
  Stamp stamp{};
  for (int slot = 0; slot < 4; ++slot) {
    const Rule& rule = kTables.rules[s][slot];
    switch (rule.kind) {
      case Rule::Untouched: stamp[slot] = kUntouched; break;
      case Rule::Entry: stamp[slot] = kEntryColour; break;
      case Rule::Fixed: stamp[slot] = rule.value; break;
      case Rule::Below: stamp[slot] = static_cast<std::int16_t>(level - rule.value); break;
    }
  }
  return stamp;
}

}  // namespace box_triangles
