// The frames-per-second counter: a reading per half second of real time, nothing while hidden.
#include "platform/ui/FpsCounter.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace engine;

TEST(FpsCounter, ReadsTheFramesOfEachHalfSecondAndNothingWhileHidden) {
    FpsCounter::SetShown(false);
    // A full second of frames, enough for a reading if the counter were shown.
    for (int i = 0; i < 60; ++i) FpsCounter::Tick(1.0 / 60);
    EXPECT_TRUE(FpsCounter::Text().empty());

    FpsCounter::SetShown(true);
    // 29 frames make about 0.483 s; the 30th completes 0.5 s, and 30 / 0.5 gives 60.
    for (int i = 0; i < 29; ++i) FpsCounter::Tick(1.0 / 60);
    EXPECT_TRUE(FpsCounter::Text().empty()) << "not half a second yet";
    FpsCounter::Tick(1.0 / 60);
    EXPECT_EQ(FpsCounter::Text(), "60 FPS");

    // Slow frames; bad times count for nothing.
    FpsCounter::Tick(0);
    FpsCounter::Tick(std::nan(""));
    // 5 frames in 0.5 s give 10; counting the two bad ticks as frames would give 14.
    for (int i = 0; i < 5; ++i) FpsCounter::Tick(0.1);
    EXPECT_EQ(FpsCounter::Text(), "10 FPS");
    for (int i = 0; i < 1; ++i) FpsCounter::Tick(1.0 / 144);
    EXPECT_EQ(FpsCounter::Text(), "10 FPS") << "held until the next reading";

    FpsCounter::SetShown(false);
    EXPECT_TRUE(FpsCounter::Text().empty());
    FpsCounter::SetShown(true);
    EXPECT_TRUE(FpsCounter::Text().empty()) << "a new start";
    // The counter is static, so it is left hidden for other tests.
    FpsCounter::SetShown(false);
}
