// The game's own surface textures: the same bytes from the same seed, and each a pattern that
// scales its material's colour about 1, so a textured thing keeps its colour on average.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/surfaces.hpp"

using namespace ds;

TEST(Surfaces, EachIsTheSameFromTheSameSeedAndVariesAroundItsMaterialsColour) {
    for (int i = 0; i < kSurfaceCount; ++i) {
        const auto s = static_cast<Surface>(i);
        SCOPED_TRACE(surfaceName(s));
        EXPECT_EQ(surfaceByName(surfaceName(s)), s);
        const auto a = paintSurface(s, 7);
        ASSERT_EQ(a.size(), static_cast<std::size_t>(kSurfaceTexels * kSurfaceTexels * 4));
        EXPECT_EQ(a, paintSurface(s, 7)) << "same seed, same bytes";
        EXPECT_NE(a, paintSurface(s, 8)) << "another seed, another pattern";
        double sum[3] = {0, 0, 0}, sq = 0;
        for (std::size_t t = 0; t < a.size(); t += 4) {
            for (int c = 0; c < 3; ++c) sum[c] += a[t + static_cast<std::size_t>(c)];
            sq += double(a[t + 1]) * a[t + 1];
            EXPECT_EQ(a[t + 3], 255);
        }
        const double n = a.size() / 4.0;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(sum[c] / n, 128, 128 * 0.05) << "channel " << c;
        const double spread = std::sqrt(sq / n - (sum[1] / n) * (sum[1] / n));
        EXPECT_GT(spread, 2.5) << "a pattern, not a flat colour";
        EXPECT_LT(spread, 40) << "a pattern over the colour, not another colour";
    }
    EXPECT_FALSE(surfaceByName("marble"));
}
