#include "solvers/mass_balance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace solvers {
namespace {

TEST(MassBalance, CombinedCgOfThreeMasses)
{
    // Payload 300 kG at 2 m, hull 640 kG at 1.8 m, motors 188 kG at -0.3 m.
    EXPECT_NEAR(CombinedCg(300, 2.0, 1.8, -0.3, 640, 188),
                (300 * 2.0 + 640 * 1.8 + 188 * -0.3) / (300 + 640 + 188), 1e-12);
}

TEST(MassBalance, PayloadFractionIsTheInverse)
{
    const double cases[][2] = {{300, 0.5}, {100, 0.0}, {500, 1.0}, {1.5, 0.37}};
    for (const auto& c : cases) {
        const double payload = c[0], fraction = c[1], length = 5.3;
        const double xg = CombinedCg(payload, fraction * length, 1.8, -0.3, 640, 188);
        EXPECT_NEAR(PayloadCgFromOverall(payload, xg, 1.8, -0.3, 640, 188, length), fraction, 1e-9)
            << "payload " << payload;
    }
}

TEST(MassBalance, ZeroPayloadLengthOrMassAreGuarded)
{
    // A given boat weight equal to hull plus motors leaves no payload.
    EXPECT_EQ(PayloadCgFromOverall(0, 1.7, 1.8, -0.3, 640, 188, 5.3, 0.42), 0.42);
    EXPECT_EQ(PayloadCgFromOverall(300, 1.7, 1.8, -0.3, 640, 188, 0, 0.42), 0.42);
    EXPECT_EQ(PayloadCgFromOverall(0, 1.7, 1.8, -0.3, 640, 188, 5.3), 0.5);
    EXPECT_EQ(CombinedCg(0, 1, 2, 3, 0, 0), 0.0);
    EXPECT_TRUE(std::isfinite(CombinedCg(0, 1, 1.8, -0.3, 0, 188)));
}

}  // namespace
}  // namespace solvers
