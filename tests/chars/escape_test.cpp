// A way out of the level-3 charge shots that close in from every side (Akane's two petal walls,
// Shion's crown): their bullets fly paths fixed when they are fired, so the frames recorded
// against a standing target hold for any path of the player. A search over the player's moves
// at full speed (4 pixels a frame on each held axis, the versus half's bounds, hit radius 2)
// finds the latest frame at which a player still standing on the aimed spot can start to move
// and take no hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "chars_support.h"

namespace chars_test {
namespace {

constexpr int kLeft = 328, kTop = 12, kRight = 632, kBottom = 468;  // side 1's half
constexpr int kStep = 4;
constexpr int kPlayerRadius = 2;
constexpr int kCols = (kRight - kLeft) / kStep + 1;
constexpr int kRowsY = (kBottom - kTop) / kStep + 1;

using Frames = std::vector<std::vector<HitCircle>>;

// The lattice cells a player at (cx, cy) would be hit in during frame f: touching a circle of
// this frame or the next (the collision pass sees either, by the order of the updates).
std::vector<char> blocked(const Frames& frames, size_t f) {
    std::vector<char> out(static_cast<size_t>(kCols * kRowsY), 0);
    for (size_t g = f; g <= std::min(f + 1, frames.size() - 1); ++g) {
        for (const HitCircle& c : frames[g]) {
            const int reach = c.r + kPlayerRadius;
            for (int gx = std::max(0, (c.x - reach - kLeft) / kStep);
                 gx < kCols && kLeft + gx * kStep <= c.x + reach; ++gx) {
                for (int gy = std::max(0, (c.y - reach - kTop) / kStep);
                     gy < kRowsY && kTop + gy * kStep <= c.y + reach; ++gy) {
                    const int dx = kLeft + gx * kStep - c.x, dy = kTop + gy * kStep - c.y;
                    if (dx * dx + dy * dy < reach * reach) out[gy * kCols + gx] = 1;
                }
            }
        }
    }
    return out;
}

// Whether a player at (x, y) who stands still for `wait` frames and then moves can come
// through every recorded frame untouched.
bool escapes(const Frames& frames, const std::vector<std::vector<char>>& hit, int x, int y,
             int wait) {
    const int sx = (x - kLeft) / kStep, sy = (y - kTop) / kStep;
    std::vector<char> now(static_cast<size_t>(kCols * kRowsY), 0);
    now[sy * kCols + sx] = 1;
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<char> next(now.size(), 0);
        bool any = false;
        for (int gy = 0; gy < kRowsY; ++gy) {
            for (int gx = 0; gx < kCols; ++gx) {
                if (!now[gy * kCols + gx]) continue;
                const int moves = static_cast<int>(f) < wait ? 0 : 1;
                for (int my = -moves; my <= moves; ++my) {
                    for (int mx = -moves; mx <= moves; ++mx) {
                        const int nx = std::clamp(gx + mx, 0, kCols - 1);
                        const int ny = std::clamp(gy + my, 0, kRowsY - 1);
                        if (hit[f][ny * kCols + nx]) continue;
                        next[ny * kCols + nx] = 1;
                        any = true;
                    }
                }
            }
        }
        if (!any) return false;
        now.swap(next);
    }
    return true;
}

// The latest frame to start moving from (x, y) and still take no hit, or -1 for none.
int latestStart(const Frames& frames, int x, int y) {
    std::vector<std::vector<char>> hit;
    for (size_t f = 0; f < frames.size(); ++f) hit.push_back(blocked(frames, f));
    // Waiting longer never opens a way that was closed, so the latest start is searched by halves.
    if (!escapes(frames, hit, x, y, 0)) return -1;
    int lo = 0, hi = 121;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (escapes(frames, hit, x, y, mid) ? lo : hi) = mid;
    }
    return lo;
}

struct Case {
    int character;
    const char* name;
    int skipFirst, skipLast;  // rows that follow the player (homing), left out of the search
};

// A quarter of a second: a player who sees the shot coming needs about that to answer it.
constexpr int kReaction = 15;

TEST(Escape, LevelThreeClosingShotsLeaveAWayOutToAPlayerWhoAnswersInTime) {
    ASSERT_TRUE(pack().ok);
    const Case cases[] = {{2, "Akane", 0, -1}, {5, "Shion", 33, 40}};
    // The aimed spot level with the shooter, and high and low in the half.
    const int places[][2] = {{576, 240}, {520, 240}, {520, 100}, {520, 380}};
    for (const Case& c : cases) {
        for (const auto& p : places) {
            Frames frames = traceHitCircles(c.character, 1, "ChargeShot", 3, 900, p[0], p[1]);
            for (auto& f : frames) {
                std::erase_if(f, [&](const HitCircle& h) {
                    return h.row >= c.skipFirst && h.row <= c.skipLast;
                });
            }
            const int latest = latestStart(frames, p[0], p[1]);
            std::printf("%s level 3, aimed at (%d, %d): latest start %d frames (%zu frames)\n",
                        c.name, p[0], p[1], latest, frames.size());
            EXPECT_GE(latest, kReaction) << c.name << " at " << p[0] << ", " << p[1];
        }
    }
}

}  // namespace
}  // namespace chars_test
