#pragma once
#include <vector>

#include "platform/scene/Reflect.h"

// Tutorial messages one after another; each waits for the step it teaches, the last one reports a
// completed task to the level.
class GameTutorial : public engine::Component {
    TRIFORM_COMPONENT(GameTutorial, engine::Component)
public:
    std::vector<engine::Ref<engine::SceneObject>> Instruction;
    engine::Ref<engine::SceneObject> MsgPanel;
    bool nextMsg = false;
    int x = 0; // the step the shown message waits for, from 1

    void Start() override;
    void ShowInstruction(int count);

    static void Describe(engine::TypeBuilder<GameTutorial>& t);

private:
    engine::Sequence NextMessage(int count);
    void Show(std::size_t index, bool visible);
};
