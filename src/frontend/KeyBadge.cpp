#include "frontend/KeyBadge.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// Advances of DejaVu Sans Bold (the HUD's bold face) for ' ' to '~', in thousandths of an em (as
// SDL_ttf lays a label out: advances summed, no kerning).
constexpr std::array<short, 95> kBoldAdvance = {
    348, 456, 521, 838, 696, 1002, 872, 306, 457, 457, 523, 838, 380, 415, 380, 365, 696, 696, 696,  696,
    696, 696, 696, 696, 696, 696,  400, 400, 838, 838, 838, 580, 1000, 774, 762, 734, 830, 683, 683, 821,
    837, 372, 372, 775, 637, 995,  837, 850, 733, 850, 770, 720, 682, 812, 774, 1103, 771, 724, 725, 457,
    365, 457, 838, 500, 500, 675,  716, 593, 716, 678, 435, 716, 712, 343, 343, 665, 343, 1042, 712, 687,
    716, 716, 493, 595, 478, 712,  652, 924, 645, 652, 582, 712, 365, 712, 838};
constexpr short kWideAdvance = 1000; // anything else (one per UTF-8 character): an em, rather over than under

// Glyphs whose ink reaches past their advance: drawn first or last they widen the label.
struct Overhang {
    char c;
    short left, right;
};
constexpr std::array<Overhang, 8> kOverhangs = {
    {{'/', 0, 1}, {'J', 57, 0}, {'K', 0, 31}, {'Y', 10, 10}, {'\\', 0, 1}, {'f', 0, 9}, {'j', 34, 0}, {'k', 0, 20}}};

Overhang OverhangOf(char c) {
    for (const Overhang& o : kOverhangs)
        if (o.c == c) return o;
    return {c, 0, 0};
}

} // namespace

float KeyBadge::BoldWidth(std::string_view text, float fontSize) {
    if (text.empty()) return 0;
    int thousandths = OverhangOf(text.front()).left + OverhangOf(text.back()).right;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) thousandths += kBoldAdvance[c - 0x20];
        else if ((c & 0xc0) != 0x80) thousandths += kWideAdvance; // a lead byte, not a continuation
    }
    return static_cast<float>(thousandths) * fontSize / 1000.0f;
}

void KeyBadge::Awake() {
    rect_ = gameObject().GetComponent<RectTransform>();
    label_ = nullptr;
    for (Transform* child : transform().children())
        if ((label_ = child->gameObject().GetComponent<Text>())) break;
    dirty_ = true;
}

void KeyBadge::LateUpdate() {
    if (!rect_ || !label_) return;
    // Someone else's change (the scene, the controls' size option) is the new starting point.
    if (label_->fontSize != fontSet_) {
        sourceFont_ = label_->fontSize;
        dirty_ = true;
    }
    if (rect_->sizeDelta.x != widthSet_) {
        sourceWidth_ = rect_->sizeDelta.x;
        dirty_ = true;
    }
    if (dirty_) Fit();
}

void KeyBadge::Fit() {
    dirty_ = false;
    if (!rect_ || !label_ || sourceFont_ <= 0) return;
    const float em = static_cast<float>(sourceFont_);
    const float pad = 2 * padding * em;
    const float name = BoldWidth(label_->text, em);
    float width = std::max(sourceWidth_, name + pad);
    int font = sourceFont_;
    if (maxEms > 0 && width > maxEms * em) {
        width = std::max(sourceWidth_, maxEms * em);
        if (name + pad > width && name > 0)
            font = std::max(1, static_cast<int>(std::floor(em * (width - pad) / name)));
    }
    rect_->sizeDelta.x = width;
    label_->fontSize = font;
    widthSet_ = width;
    fontSet_ = font;
}

void KeyBadge::Describe(TypeBuilder<KeyBadge>& t) {
    t.Field("padding", &KeyBadge::padding).Field("maxEms", &KeyBadge::maxEms);
}
