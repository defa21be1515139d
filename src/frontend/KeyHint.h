#pragma once
#include <string>
#include <vector>

#include "platform/input/PlayerBindings.h"
#include "platform/scene/Reflect.h"

namespace engine {
class Text;
}
class KeyBadge;

// A text naming keys that follows the player's bindings: `format` is the text with "{Jump}" for
// an action's key and "{Jump.pad}" for its pad button (engine::RebindableActions' names), put
// into the Text on this object now and on every change of the options. A name that is no
// action gives one warning and stays as written. On a KeyBadge's plate it tells the plate of
// every change.
class KeyHint : public engine::Component {
    TRIFORM_COMPONENT(KeyHint, engine::Component)
public:
    std::string format;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // `format` filled in from `bindings`.
    std::string Fill(const engine::PlayerBindings& bindings) const;

    static void Describe(engine::TypeBuilder<KeyHint>& t);

private:
    struct Part {
        std::string literal; // when action < 0
        int action = -1;
        bool pad = false;
    };
    std::vector<Part> parts_;
    engine::Text* text_ = nullptr;
    KeyBadge* badge_ = nullptr; // the plate under the text, when it is a key's badge
    int listener_ = 0;
};
