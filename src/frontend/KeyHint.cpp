/*
 * Fills a text with the names of the inputs bound to actions. Awake splits format once into
 * literal and action parts; while enabled, an Options listener has Fill join them using the
 * bindings it is given, then tells the parent's KeyBadge that the text changed.
 */
#include "frontend/KeyHint.h"

#include "frontend/KeyBadge.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/services/Log.h"
#include "platform/services/Options.h"
#include "platform/ui/Text.h"

using namespace engine;

void KeyHint::Awake() {
    text_ = gameObject().GetComponent<Text>();
    const Transform* parent = transform().parent();
    badge_ = parent ? parent->gameObject().GetComponent<KeyBadge>() : nullptr;
    parts_.clear();
    std::string literal;
    // If "jump" is a known action, "Press {jump.pad} now" becomes the literal "Press ", a pad part
    // and the literal " now".
    for (std::size_t at = 0; at < format.size();) {
        const std::size_t open = format.find('{', at);
        // With no opening brace, or one that is never closed, close ends up npos and the rest is
        // taken as literal text.
        const std::size_t close = open == std::string::npos ? open : format.find('}', open);
        if (close == std::string::npos) {
            literal += format.substr(at);
            break;
        }
        literal += format.substr(at, open - at);
        std::string name = format.substr(open + 1, close - open - 1);
        // The length test keeps a bare ".pad" from being cut down to an empty name.
        const bool pad = name.size() > 4 && name.ends_with(".pad");
        if (pad) name.resize(name.size() - 4);
        const int action = FindRebindableAction(name);
        if (action < 0) {
            Log::Warning(gameObject().Path() + ": KeyHint: no action \"" + name + "\"; left as written");
            literal += format.substr(open, close - open + 1);
        } else {
            if (!literal.empty()) parts_.push_back({std::move(literal)});
            // A moved-from string has unspecified content, so it is cleared before reuse.
            literal.clear();
            parts_.push_back({{}, action, pad});
        }
        at = close + 1;
    }
    if (!literal.empty()) parts_.push_back({std::move(literal)});
}

void KeyHint::OnEnable() {
    // An empty format leaves the text as it already is.
    if (!text_ || format.empty()) return;
    listener_ = Options::AddListener([this](const PlayerOptions& o) {
        text_->SetText(Fill(o.bindings));
        if (badge_) badge_->TextChanged(); // a longer key name widens its plate
    });
}

void KeyHint::OnDisable() {
    Options::RemoveListener(listener_);
    listener_ = 0;
}

std::string KeyHint::Fill(const PlayerBindings& bindings) const {
    std::string out;
    for (const Part& p : parts_) {
        if (p.action < 0) out += p.literal;
        else out += p.pad ? bindings.PadText(static_cast<std::size_t>(p.action)) : bindings.KeyText(static_cast<std::size_t>(p.action));
    }
    return out;
}

void KeyHint::Describe(TypeBuilder<KeyHint>& t) { t.Field("format", &KeyHint::format); }
