/*
 * Steps through a list of instruction messages. ShowInstruction accepts a step only while nextMsg
 * is true and count equals x; it hides the message and starts NextMessage, which waits three
 * seconds and then shows the next one or reports the task complete.
 */
#include "frontend/GameTutorial.h"

#include "core/GameManager.h"
#include "platform/time/Clock.h"

void GameTutorial::Show(std::size_t index, bool visible) {
    if (index < Instruction.size() && Instruction[index]) Instruction[index]->SetActive(visible);
}

void GameTutorial::Start() {
    if (MsgPanel) MsgPanel->SetActive(true);
    Show(0, true);
    nextMsg = true;
    x += 1;
}

void GameTutorial::ShowInstruction(int count) {
    if (!nextMsg || count != x) return;
    x = count + 1;
    engine::Time::SetTimeScale(1);
    if (MsgPanel) MsgPanel->SetActive(false);
    // Steps count from 1, entries from 0: with three entries, step 2 hides entry 1 and
    // NextMessage(2) shows entry 2, while step 3 completes the task.
    if (count >= 1) Show(static_cast<std::size_t>(count - 1), false);
    // Blocks further steps until the next message is up.
    nextMsg = false;
    StartSequence(NextMessage(count));
}

engine::Sequence GameTutorial::NextMessage(int count) {
    co_await engine::WaitSeconds(3);
    if (count == static_cast<int>(Instruction.size())) {
        GameManager::Instance().TaskComplete();
        co_return;
    }
    if (MsgPanel) MsgPanel->SetActive(true);
    Show(static_cast<std::size_t>(count), true);
    nextMsg = true;
}

void GameTutorial::Describe(engine::TypeBuilder<GameTutorial>& t) {
    t.Field("Instruction", &GameTutorial::Instruction)
        .Field("MsgPanel", &GameTutorial::MsgPanel)
        .Field("nextMsg", &GameTutorial::nextMsg)
        .Field("x", &GameTutorial::x)
        .Method("ShowInstruction", &GameTutorial::ShowInstruction);
}
