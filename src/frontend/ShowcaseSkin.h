#pragma once
#include <string>

#include "platform/scene/Reflect.h"
#include "platform/ui/Text.h"

// Paints a robot showcase model in one character's skin, turns it slowly on its stand and puts
// its name on the screen whenever it is the one shown. Parts are found by the robot's material
// names: steel for the body, accent, joints. With `character` set, the look (colours, skin and name)
// comes from the roster's looks (core/CharacterLooks), the same the robot wears in a level.
class ShowcaseSkin : public engine::Component {
    TRIFORM_COMPONENT(ShowcaseSkin, engine::Component)
public:
    int character = -1; // index into the roster's looks; -1: the fields below
    engine::Color bodyColor{0.62f, 0.66f, 0.72f, 1};
    engine::Color accentColor{0.9f, 0.3f, 0.2f, 1};
    engine::Color jointColor{0.2f, 0.22f, 0.26f, 1};
    std::string bodyTexture; // resource path; empty keeps the plain colour
    float turnSpeed = 20;    // degrees a second about the vertical
    std::string displayName;
    engine::Ref<engine::Text> nameLabel;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    static void Describe(engine::TypeBuilder<ShowcaseSkin>& t);
};
