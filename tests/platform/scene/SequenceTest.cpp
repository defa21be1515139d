/*
 * Drives coroutine sequences and timed calls on one test component through a world stepped by
 * hand, so results can be checked by frame number. The component's sequences append to its log at
 * each resume, and a test starts one, steps the world, then compares the log. Nothing advances
 * between steps, so a wait ends only inside Step.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"

using namespace engine;

namespace {

class Sequencer : public Component {
    TRIFORM_COMPONENT(Sequencer, Component)
public:
    std::vector<std::string> log;

    Sequence Scaled(double seconds) {
        // Logged before the first wait, so the entry shows that StartSequence already runs the
        // body up to there.
        log.push_back("begin");
        co_await WaitSeconds(seconds);
        log.push_back("scaled@" + std::to_string(Time::FrameCount()));
    }
    Sequence Real(double seconds) {
        co_await WaitRealSeconds(seconds);
        log.push_back("real@" + std::to_string(Time::FrameCount()));
    }
    Sequence Inner() {
        co_await NextFrame();
        log.push_back("inner");
    }
    Sequence Outer() {
        co_await Inner();
        log.push_back("outer");
        // The condition reads the flag through this, so a test can set it from outside between
        // steps.
        co_await Until([this] { return flag; });
        log.push_back("until");
    }
    Sequence SelfDestruct() {
        co_await NextFrame();
        TheWorld().Destroy(&gameObject());
        // Still runs: Destroy does not cut the sequence off in mid-body, the next wait does.
        log.push_back("after destroy");
        co_await NextFrame();
        log.push_back("never");
    }
    bool flag = false;
};

struct Registered {
    // Runs during static initialization, so the type is registered before any test body starts.
    Registered() { TypeRegistry::Register<Sequencer>(); }
} registered;

} // namespace

TEST(Sequences, ScaledWaitsFreezeRealWaitsGoOn) {
    TestWorld w(0.1f);
    auto* s = w.world.CreateObject("S")->AddComponent<Sequencer>();
    s->StartSequence(s->Scaled(0.5));
    s->StartSequence(s->Real(0.5));
    EXPECT_EQ(s->log, std::vector<std::string>{"begin"}); // ran up to its first wait at once
    Time::SetTimeScale(0);
    // Five steps of 0.1 s use up the real wait of 0.5 s, while the scaled one gains nothing at
    // time scale 0. It needs five more steps at scale 1, hence frame 10.
    w.Step(5);
    EXPECT_EQ(s->log, (std::vector<std::string>{"begin", "real@5"}));
    Time::SetTimeScale(1);
    w.Step(5);
    EXPECT_EQ(s->log, (std::vector<std::string>{"begin", "real@5", "scaled@10"}));
}

TEST(Sequences, NestedSequencesAndUntil) {
    TestWorld w;
    auto* s = w.world.CreateObject("S")->AddComponent<Sequencer>();
    s->StartSequence(s->Outer());
    w.Step();
    // One step finishes the inner sequence and resumes the outer in the same frame.
    EXPECT_EQ(s->log, (std::vector<std::string>{"inner", "outer"}));
    w.Step(3);
    EXPECT_EQ(s->log.size(), 2u);
    s->flag = true;
    w.Step();
    EXPECT_EQ(s->log.back(), "until");
    EXPECT_EQ(w.world.RunningSequenceCount(), 0u);
}

TEST(Sequences, StopOnDeactivateAndDestroy) {
    TestWorld w(0.1f);
    SceneObject* o = w.world.CreateObject("S");
    auto* s = o->AddComponent<Sequencer>();
    s->StartSequence(s->Scaled(0.3));
    o->SetActive(false);
    o->SetActive(true);
    w.Step(10);
    EXPECT_EQ(s->log, std::vector<std::string>{"begin"}); // stopped, not resumed on reactivation

    // A disabled component keeps its sequences.
    s->log.clear();
    s->StartSequence(s->Scaled(0.1));
    s->SetEnabled(false);
    // Two steps of 0.1 s cover the 0.1 s wait, giving "begin" and one "scaled" entry.
    w.Step(2);
    EXPECT_EQ(s->log.size(), 2u);

    // A sequence that destroys its own object ends at its next wait without crashing.
    s->StartSequence(s->SelfDestruct());
    // The component goes with its object here, so the checks below ask the world and no longer
    // touch s.
    w.Step(3);
    EXPECT_EQ(w.world.RunningSequenceCount(), 0u);
    EXPECT_EQ(w.world.Find("S"), nullptr);
}

TEST(ScheduledCalls, OnceRepeatingAndCancel) {
    TestWorld w(0.1f);
    auto* s = w.world.CreateObject("S")->AddComponent<Sequencer>();
    int once = 0, repeated = 0;
    s->Invoke([&] { ++once; }, 0.25f);
    s->InvokeRepeating([&] { ++repeated; }, 0.2f, 0.3f); // at 0.2, 0.5, 0.8, ...
    w.Step(2);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(repeated, 1);
    // The third step reaches 0.3, the first frame time past 0.25.
    w.Step(1);
    EXPECT_EQ(once, 1);
    w.Step(6); // time 0.9
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 3);
    EXPECT_TRUE(s->IsInvoking());
    s->CancelInvoke();
    // Runs to 1.9, past the calls that would have come at 1.1, 1.4 and 1.7.
    w.Step(10);
    EXPECT_EQ(repeated, 3);
    EXPECT_FALSE(s->IsInvoking());
}
