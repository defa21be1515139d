/*
 * Resolves a showcase robot's look once, in Awake(), and paints it onto the child renderers by
 * material name. The resolved name stays in displayName, which OnEnable() writes to the label each
 * time the object is switched on; Update() only turns the model.
 */
#include "frontend/ShowcaseSkin.h"

#include "core/CharacterLooks.h"
#include "platform/services/Log.h"

#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/time/Clock.h"

void ShowcaseSkin::Awake() {
    // A look found here overwrites the colour, texture and name fields. A number without a look
    // leaves them as they were, and painting goes on with them.
    if (character >= 0) {
        if (const CharacterLook* look = CharacterLooks::At(character)) {
            bodyColor = look->body;
            accentColor = look->accent;
            jointColor = look->joint;
            bodyTexture = look->texture;
            displayName = look->name;
        } else {
            engine::Log::Warning(gameObject().Path() + ": ShowcaseSkin.character " + std::to_string(character) +
                                 " has no look in " + CharacterLooks::kFile + "; it keeps its own colours");
        }
    }
    for (engine::MeshRenderer* r : gameObject().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        // The shared material is read only to recognise the part; the changes are written through
        // material(). Renderers with another material name are left alone.
        const engine::Material* shared = r->sharedMaterial();
        if (!shared) continue;
        if (shared->name == "RobotSteel") {
            engine::Material& m = r->material();
            m.color = bodyColor;
            m.mainTexture = bodyTexture;
        } else if (shared->name == "RobotAccent") {
            r->material().color = accentColor;
        } else if (shared->name == "RobotJoint") {
            r->material().color = jointColor;
        }
    }
}

void ShowcaseSkin::OnEnable() {
    if (nameLabel) nameLabel->SetText(displayName);
}

void ShowcaseSkin::Update() {
    // Scaled by the frame time, so the speed does not depend on the frame rate: at 20 degrees a
    // second a full turn takes 18 seconds.
    if (turnSpeed != 0) transform().Rotate({0, turnSpeed * engine::Time::DeltaTime(), 0});
}

void ShowcaseSkin::Describe(engine::TypeBuilder<ShowcaseSkin>& t) {
    t.Field("character", &ShowcaseSkin::character)
        .Field("bodyColor", &ShowcaseSkin::bodyColor)
        .Field("accentColor", &ShowcaseSkin::accentColor)
        .Field("jointColor", &ShowcaseSkin::jointColor)
        .Field("bodyTexture", &ShowcaseSkin::bodyTexture)
        .Field("turnSpeed", &ShowcaseSkin::turnSpeed)
        .Field("displayName", &ShowcaseSkin::displayName)
        .Field("nameLabel", &ShowcaseSkin::nameLabel);
}
