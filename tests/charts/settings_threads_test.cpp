// The display settings a run's worker reads while the user changes them
// (scheme, line weight, colours): every value read is one that was written
// whole, never a mix of two.  The thread sanitizer job runs this too.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"

namespace {

class SettingsThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::ResetCoreState();
        charts::ResetChartsState();
        charts::InitColorTable();
    }
    void TearDown() override
    {
        core::ResetCoreState();
        charts::ResetChartsState();
    }
};

// The user switches the colour scheme, the line weight and one element's
// colours back and forth while a worker draws with them: each colour the
// worker gets is one of the two written, each weight one of the two set.
TEST_F(SettingsThreads, AWorkerNeverReadsATornValue)
{
    constexpr int kElement = 8;
    const std::int32_t first = charts::PackRgb(10, 20, 30);
    const std::int32_t second = charts::PackRgb(200, 210, 220);
    auto setColours = [&](std::int32_t colour) {
        const auto lock = charts::LockColorTable();
        for (int s = 1; s <= 3; ++s)
            charts::ColorTable[kElement].SchemeRgb[s] = colour;
    };
    setColours(first);
    core::LineWeight = 1.0f;
    core::Colorscheme = 1;

    std::atomic<bool> go{true};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread worker([&] {
        while (go) {
            const std::int32_t c = charts::ElementColour(kElement);
            const float weight = core::LineWeight;
            const int scheme = core::Colorscheme;
            if ((c != first && c != second) || (weight != 1.0f && weight != 3.0f) || scheme < 1 || scheme > 2)
                ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 2000 || reads < 1000; ++i) {
        setColours(i % 2 == 0 ? second : first);
        core::LineWeight = i % 2 == 0 ? 3.0f : 1.0f;
        core::Colorscheme = static_cast<std::int8_t>(1 + i % 2);
    }
    go = false;
    worker.join();
    EXPECT_EQ(torn, 0);
    const auto lock = charts::LockColorTable();
    EXPECT_TRUE(charts::ColorTable[kElement].DrawnMark);
}

}  // namespace
