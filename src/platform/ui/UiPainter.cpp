#include "platform/ui/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <epoxy/gl.h>
#include <string>

#include "platform/render/Camera.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/RenderScene.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/TileGrid.h"
#include "platform/ui/FpsCounter.h"
#include "platform/ui/ScreenNote.h"
#include "platform/ui/TextCache.h"

namespace engine {
namespace {

template <class T> T* As(Component* c) { return c->Type().IsA(TypeOf<T>()) ? static_cast<T*>(c) : nullptr; }

Color Multiply(Color a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Color StateColor(const Button& b) {
    switch (b.state()) {
    case Button::State::Highlighted: return b.highlightedColor;
    case Button::State::Pressed: return b.pressedColor;
    case Button::State::Disabled: return b.disabledColor;
    case Button::State::Normal: break;
    }
    return b.normalColor;
}

constexpr long long kPruneEvery = 120; // frames; labels and sprite slots unused that long go
// Sprites this small share the atlas (which has no mipmaps, so big ones shown small keep their own
// mipmapped texture); labels are drawn at the size rendered, so any that fit go in.
constexpr int kAtlasSpriteSide = 256;
constexpr int kAtlasSpriteArea = 128 * 128;
constexpr int kAtlasLabelWidth = 1024, kAtlasLabelHeight = 512;

// Bodies only: the version line comes from the renderer, so the same pass runs on GL 3.3 core
// and on GLES 3.0.
const char* kVertexShader = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
})";

const char* kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vColor; })";

unsigned Compile(GLenum kind, const char* prefix, const char* body, std::string& why) {
    const GLuint s = glCreateShader(kind);
    const char* parts[] = {prefix, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        why = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned Upload(int w, int h, const unsigned char* rgba, bool mipmaps, unsigned existing = 0, bool sharp = false) {
    GLuint id = existing;
    if (!id) glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sharp ? GL_NEAREST : GL_LINEAR);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return id;
}

} // namespace

UiPainter::UiPainter(World& world, int atlasSize) : world_(world), atlas_(std::clamp(atlasSize, 64, 8192)) {
    vertices_.reserve(4096);
    batches_.reserve(64);
}

UiPainter::~UiPainter() {
    Detach();
    if (!glOk_) return;
    if (text_) {
        text_->ForEach([](TextLabel& l) {
            if (l.texture) glDeleteTextures(1, &l.texture);
        });
    }
    for (auto& [img, id] : textures_) glDeleteTextures(1, &id);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteTextures(1, &atlasTexture_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

bool UiPainter::Attach(Renderer& renderer) {
    Detach();
    if (!renderer.DrawsPixels()) return false;
    renderer_ = &renderer;
    pass_ = renderer.AddOverlayPass([this](Vec2 screen) { Paint(screen); });
    return true;
}

void UiPainter::Detach() {
    if (renderer_) renderer_->RemoveOverlayPass(pass_);
    renderer_ = nullptr;
    pass_ = 0;
}

bool UiPainter::StartGl() {
    glTried_ = true;
    std::string why;
    const auto* gl = dynamic_cast<const GLRenderer*>(renderer_);
    const char* prefix = gl ? gl->shaderPrefix() : "#version 330 core\n";
    const GLuint vs = Compile(GL_VERTEX_SHADER, prefix, kVertexShader, why);
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, prefix, kFragmentShader, why) : 0;
    if (!vs || !fs) {
        Log::Error("ui: cannot compile the UI shader (" + why + "); the UI is not drawn");
        if (vs) glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        Log::Error("ui: cannot link the UI shader; the UI is not drawn");
        glDeleteProgram(program_);
        program_ = 0;
        return false;
    }
    screenLoc_ = glGetUniformLocation(program_, "uScreen");
    texLoc_ = glGetUniformLocation(program_, "uTex");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);

    const unsigned char white[4] = {255, 255, 255, 255};
    whiteTexture_ = Upload(1, 1, white, false);
    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas_.size(), atlas_.size(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    white_ = Textures::Get("gen:white");
    glOk_ = true;
    return true;
}

unsigned UiPainter::TextureOf(const TextureImage& image) {
    if (!glOk_) return 0;
    auto [it, added] = textures_.try_emplace(&image, 0u);
    // The fallback checker stays crisp, so a missing image is plain to see.
    if (added) it->second = Upload(image.width, image.height, image.rgba.data(), true, 0, image.fallback);
    return it->second;
}

bool UiPainter::PlaceInAtlas(int w, int h, const unsigned char* rgba, unsigned revision, AtlasPlace& place) {
    if (!glOk_) return false;
    if (place.generation == atlas_.generation() && place.revision == revision) return true;
    UiAtlas::Slot s;
    if (!atlas_.Allocate(w + 2, h + 2, s)) {
        // Full of images no longer shown, most likely: start it afresh once a frame, and lay
        // the frame out again so nothing drawn earlier points at a reused spot.
        if (!atlasCleared_) {
            atlas_.Clear();
            atlasCleared_ = true;
            ++stats_.atlasResets;
            restart_ = true;
        }
        return false;
    }
    // A one-pixel copy of the edges around it, so filtering at the edge never reads a neighbour.
    const std::size_t rowOut = static_cast<std::size_t>(w + 2) * 4, rowIn = static_cast<std::size_t>(w) * 4;
    scratch_.resize(rowOut * static_cast<std::size_t>(h + 2));
    for (int y = 0; y < h + 2; ++y) {
        const unsigned char* src = rgba + static_cast<std::size_t>(std::clamp(y - 1, 0, h - 1)) * rowIn;
        unsigned char* dst = &scratch_[static_cast<std::size_t>(y) * rowOut];
        std::memcpy(dst + 4, src, rowIn);
        std::memcpy(dst, src, 4);
        std::memcpy(dst + rowOut - 4, src + rowIn - 4, 4);
    }
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, s.x, s.y, w + 2, h + 2, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
    const float k = 1.0f / static_cast<float>(atlas_.size());
    place = {atlas_.generation(), revision, {(s.x + 1) * k, (s.y + 1) * k, (s.x + 1 + w) * k, (s.y + 1 + h) * k}};
    return true;
}

UiPainter::Source UiPainter::SourceOf(const TextureImage& image) {
    if (glOk_ && !image.fallback && image.width <= kAtlasSpriteSide && image.height <= kAtlasSpriteSide &&
        image.width * image.height <= kAtlasSpriteArea) {
        AtlasPlace& place = atlasPlaces_[&image];
        if (PlaceInAtlas(image.width, image.height, image.rgba.data(), 1, place)) return {atlasTexture_, place.uv};
    }
    return {TextureOf(image), {}};
}

const TextureImage* UiPainter::SpriteOf(const Image& image) {
    SpriteSlot& slot = sprites_[&image];
    slot.lastUsed = frame_;
    if (!slot.image || slot.ref != image.sprite) {
        slot.ref = image.sprite;
        slot.image = Textures::Get(image.sprite);
    }
    return slot.image;
}

Color UiPainter::FadedTint(const Button& button) {
    const Color target = StateColor(button);
    auto [it, added] = fades_.try_emplace(&button);
    Fade& f = it->second;
    if (!added && f.lastFrame == frame_) return f.now; // a frame laid out again does not fade twice
    // First seen (or back after being hidden): no fade in from some old state.
    if (added || f.lastFrame < frame_ - 1) f = {target, target, target, 0, frame_};
    f.lastFrame = frame_;
    if (!(f.to == target)) {
        f.from = f.now;
        f.to = target;
        f.elapsed = 0;
    }
    f.elapsed += world_.clock().unscaledDeltaTime;
    const float t = button.fadeDuration > 0 ? std::clamp(f.elapsed / button.fadeDuration, 0.0f, 1.0f) : 1.0f;
    f.now = {f.from.r + (f.to.r - f.from.r) * t, f.from.g + (f.to.g - f.from.g) * t, f.from.b + (f.to.b - f.from.b) * t,
             f.from.a + (f.to.a - f.from.a) * t};
    return f.now;
}

void UiPainter::BeginBatch(unsigned texture) {
    const int at = static_cast<int>(vertices_.size());
    if (!batches_.empty()) {
        Batch& last = batches_.back();
        last.count = at - last.first;
        if (last.texture == texture) return;
        if (last.count == 0) {
            last.texture = texture;
            return;
        }
    }
    batches_.push_back({texture, at, 0});
}

void UiPainter::Paint(Vec2 screen) {
    stats_ = {};
    ++frame_;
    vertices_.clear();
    batches_.clear();
    const long long rendersBefore = text_ ? text_->renders() : 0;
    if (renderer_ && !glTried_) StartGl();

    if (screen.x > 0 && screen.y > 0) CollectCanvases();
    atlasCleared_ = false;
    for (int pass = 0; pass < 2 && screen.x > 0 && screen.y > 0; ++pass) {
        restart_ = false;
        vertices_.clear();
        batches_.clear();
        billboards_.clear();
        for (Canvas* canvas : roots_) {
            if (canvas->renderMode == Canvas::RenderMode::WorldSpace) {
                PaintWorldCanvas(*canvas);
                continue;
            }
            // Laid out for the pixels drawn, also in the frame a scene swap brought it in.
            canvas->SetScreenSize(screen);
            const Vec2 size = canvas->size();
            if (!(size.x > 0 && size.y > 0)) continue;
            tints_.clear();
            const CanvasSpace space{screen / size, screen.y / size.y, true};
            Walk(canvas->gameObject(), canvas->rect(), 1.0f, true, space);
        }
        if (!restart_) DrawNote(screen);
        if (!restart_) DrawFps(screen);
        if (!restart_) break;
    }
    if (!batches_.empty()) batches_.back().count = static_cast<int>(vertices_.size()) - batches_.back().first;
    std::erase_if(batches_, [](const Batch& b) { return b.count == 0; });
    stats_.vertices = static_cast<int>(vertices_.size());
    stats_.textRenders = static_cast<int>((text_ ? text_->renders() : 0) - rendersBefore);
    if (frame_ % kPruneEvery == 0) Prune();
    if (!glOk_ || vertices_.empty()) return;

    glUseProgram(program_);
    glUniform2f(screenLoc_, screen.x, screen.y);
    glUniform1i(texLoc_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = vertices_.size() * sizeof(UiVertex);
    if (bytes > vboCapacity_) vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
    // Orphan the buffer so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    // Alpha adds up towards opaque, so a translucent panel does not punch holes in screenshots.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const Batch& b : batches_) {
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture_);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats_.drawCalls;
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); // as the overlay was set up
    glBindVertexArray(0);
    glUseProgram(0);
}

bool UiPainter::HasCanvasAbove(const SceneObject& object) {
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return true;
    return false;
}

void UiPainter::CollectCanvases() {
    // Searched again only when objects come or go (a prepared copy taken included), a known canvas
    // died, and once a second, so a steady frame searches nothing.
    const long long worldFrame = world_.clock().frameCount;
    bool stale =
        world_.MembershipVersion() != canvasMembership_ || worldFrame - canvasFrame_ >= 60 || worldFrame < canvasFrame_;
    for (const KnownCanvas& k : canvases_) stale = stale || !k.canvas.Get() || k.canvas.Get()->IsDestroyed();
    if (stale) {
        canvasMembership_ = world_.MembershipVersion();
        canvasFrame_ = worldFrame;
        // Inactive ones too: showing one later must not wait for the next search. Known ones keep
        // their place; new ones join at the end in creation order (file order in a scene).
        std::erase_if(canvases_, [](const KnownCanvas& k) { return !k.canvas.Get() || k.canvas.Get()->IsDestroyed(); });
        for (Canvas* c : world_.FindObjectsOfType<Canvas>(true))
            if (std::none_of(canvases_.begin(), canvases_.end(), [c](const KnownCanvas& k) { return k.canvas == c; }))
                canvases_.push_back({c, c->isActiveAndEnabled()});
    }
    // A canvas enabled since last frame goes on top of those of its sorting order, as UiSystem
    // lists canvases in the order they were enabled (rotations: no allocation).
    for (std::size_t i = 0, n = canvases_.size(); i < n;) {
        KnownCanvas& k = canvases_[i];
        const bool active = k.canvas.Get() && k.canvas.Get()->isActiveAndEnabled();
        const bool enabledNow = active && !k.active;
        k.active = active;
        if (enabledNow) {
            // After any moved before it this frame, so several keep the order they came in.
            std::rotate(canvases_.begin() + static_cast<std::ptrdiff_t>(i),
                        canvases_.begin() + static_cast<std::ptrdiff_t>(i) + 1, canvases_.end());
            --n; // it is at the end now, checked
        } else {
            ++i;
        }
    }
    // Bottom to top: sortingOrder, then enable order. Insertion sort: stable, no allocation, and
    // there are few canvases.
    roots_.clear();
    for (const KnownCanvas& k : canvases_) {
        Canvas* c = k.canvas.Get();
        if (!c || c->IsDestroyed() || !k.active || HasCanvasAbove(c->gameObject())) continue;
        auto at = roots_.end();
        while (at != roots_.begin() && (*(at - 1))->sortingOrder > c->sortingOrder) --at;
        roots_.insert(at, c);
    }
}

void UiPainter::Walk(SceneObject& object, Rect rect, float alpha, bool root, const CanvasSpace& space) {
    if (!object.activeInHierarchy()) return;
    // Layout, groups and tints first: they apply to this object's graphics whatever the order.
    for (const auto& owned : object.components()) {
        Component* c = owned.get();
        if (c->IsDestroyed()) continue;
        if (auto* rt = As<RectTransform>(c)) {
            if (!root) rect = rt->RectIn(rect); // the root canvas's rect is the canvas itself
        } else if (auto* g = As<CanvasGroup>(c)) {
            if (g->enabled()) alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        } else if (auto* b = As<Button>(c)) {
            if (!b->enabled()) continue;
            const Image* target = b->targetGraphic.Get();
            if (!target) target = object.GetComponent<Image>();
            if (target) tints_.push_back({target, FadedTint(*b)});
        } else if (auto* s = As<Slider>(c)) {
            if (s->enabled()) s->UpdateVisuals(); // before its children are laid out
        }
    }
    if (!(alpha > 0)) return; // a faded-out group hides everything under it
    for (const auto& owned : object.components()) {
        Component* c = owned.get();
        if (c->IsDestroyed()) continue;
        if (auto* image = As<Image>(c)) {
            if (image->enabled()) DrawImage(*image, rect, alpha, space);
        } else if (auto* text = As<Text>(c)) {
            if (text->enabled()) DrawText(*text, rect, alpha, space);
        } else if (auto* grid = As<TileGrid>(c)) {
            if (grid->enabled()) DrawTiles(*grid, rect, alpha, space);
        }
    }
    for (Transform* child : object.transform().children()) Walk(child->gameObject(), rect, alpha, false, space);
}

void UiPainter::DrawImage(const Image& image, const Rect& units, float alpha, const CanvasSpace& space) {
    Color color = image.color;
    for (const Tint& t : tints_)
        if (t.image == &image) color = Multiply(color, t.color);
    color.a *= alpha;
    if (!(color.a > 0.002f)) return;
    const Image::FillMethod fill = image.fillMethod;
    const float amount = image.fillAmount();
    if (fill != Image::FillMethod::None && amount <= 0) return;

    Rect px{units.x * space.pixelsPerUnit.x, units.y * space.pixelsPerUnit.y, units.width * space.pixelsPerUnit.x,
            units.height * space.pixelsPerUnit.y};
    const TextureImage* tex = image.sprite.empty() ? nullptr : SpriteOf(image);
    const Source source = tex ? SourceOf(*tex) : white_ ? SourceOf(*white_) : Source{whiteTexture_, {}};
    if (restart_) return;
    BeginBatch(source.texture);
    const UiColor32 c32 = UiColor32::From(color);
    const UvRect& uv = source.uv;
    const bool sliced = tex && tex->sliced() && fill != Image::FillMethod::Radial360;
    if (tex && image.preserveAspect && !sliced && tex->height > 0) {
        const RectTransform* rt = image.gameObject().GetComponent<RectTransform>();
        px = UiMesh::FitAspect(px, static_cast<float>(tex->width) / static_cast<float>(tex->height),
                               rt ? rt->pivot : Vec2{0.5f, 0.5f});
    }
    Rect clip = px;
    if (fill == Image::FillMethod::Horizontal || fill == Image::FillMethod::Vertical)
        clip = UiMesh::FillClip(px, fill == Image::FillMethod::Horizontal, image.fillOrigin, amount);
    if (sliced) {
        // Border pixels are canvas units, like the rest of the layout.
        const auto& b = tex->border;
        const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
        UiMesh::AddSliced(vertices_, px, uv,
                          {b[0] * space.pixelsPerUnit.x, b[1] * space.pixelsPerUnit.y, b[2] * space.pixelsPerUnit.x,
                           b[3] * space.pixelsPerUnit.y},
                          {b[0] / w, b[1] / h, b[2] / w, b[3] / h}, c32, clip);
    } else if (fill == Image::FillMethod::Radial360) {
        UiMesh::AddRadial(vertices_, px, uv, c32, amount, image.fillOrigin, image.fillClockwise);
    } else {
        UiMesh::AddRectClipped(vertices_, px, uv, c32, clip);
    }
}

void UiPainter::DrawTiles(const TileGrid& grid, const Rect& units, float alpha, const CanvasSpace& space) {
    const float half = std::min(units.width, units.height) * 0.5f;
    if (!(half > 0) || grid.side() == 0) return;
    const Source source = white_ ? SourceOf(*white_) : Source{whiteTexture_, {}};
    if (restart_) return;
    BeginBatch(source.texture);
    const Vec2 centre = units.center();
    const float size = grid.tileSize * half;
    // Each tile as an Image of that colour on a rect of that size would be drawn.
    grid.ForEachTile([&](Vec2 at, const Color& c) {
        Color color = c;
        color.a *= alpha;
        if (!(color.a > 0.002f)) return;
        const Vec2 corner = centre + at * half - Vec2(size) * 0.5f;
        const Rect px{corner.x * space.pixelsPerUnit.x, corner.y * space.pixelsPerUnit.y,
                      size * space.pixelsPerUnit.x, size * space.pixelsPerUnit.y};
        UiMesh::AddRectClipped(vertices_, px, source.uv, UiColor32::From(color), px);
    });
}

bool UiPainter::LabelSource(TextLabel& label, Source& source) {
    source = {label.texture, {}};
    if (label.width <= kAtlasLabelWidth && label.height <= kAtlasLabelHeight &&
        PlaceInAtlas(label.width, label.height, label.rgba.data(), label.revision, label.place)) {
        source = {atlasTexture_, label.place.uv};
    } else if (restart_) {
        return false; // the atlas is being rebuilt: this pass is drawn again
    } else if (glOk_ && label.uploadedRevision != label.revision) {
        source.texture = label.texture = Upload(label.width, label.height, label.rgba.data(), false, label.texture);
        label.uploadedRevision = label.revision;
    }
    return true;
}

void UiPainter::DrawText(const Text& text, const Rect& units, float alpha, const CanvasSpace& space) {
    if (text.text.empty()) return;
    Color color = text.color;
    color.a *= alpha;
    if (!(color.a > 0.002f)) return;
    const Rect px{units.x * space.pixelsPerUnit.x, units.y * space.pixelsPerUnit.y, units.width * space.pixelsPerUnit.x,
                  units.height * space.pixelsPerUnit.y};
    const int anchor = static_cast<int>(text.alignment);
    const int column = std::clamp(anchor, 0, 8) % 3, row = std::clamp(anchor, 0, 8) / 3;
    // Rendered at the size it shows on screen, so it stays sharp at any scale.
    const float textScale = space.textPixelsPerUnit;
    if (!(textScale > 0)) return;
    const int pixelSize = static_cast<int>(std::lround(static_cast<float>(text.fontSize) * textScale));
    const int wrap = text.wrap ? std::max(1, static_cast<int>(std::floor(units.width * textScale))) : 0;
    // Fonts open with the first text drawn, so a painter never used costs nothing.
    if (!text_) text_ = std::make_unique<TextCache>();
    TextLabel& label = text_->Get(&text, text.text, pixelSize, wrap, text.bold, column, frame_);
    if (label.width <= 0 || label.height <= 0) return;
    Source source{};
    if (!LabelSource(label, source)) return;
    const float w = static_cast<float>(label.width) / textScale * space.pixelsPerUnit.x;
    const float h = static_cast<float>(label.height) / textScale * space.pixelsPerUnit.y;
    float x = column == 0 ? px.x : column == 1 ? px.x + (px.width - w) * 0.5f : px.xMax() - w;
    float y = row == 0 ? px.yMax() - h : row == 1 ? px.y + (px.height - h) * 0.5f : px.y;
    if (space.snap) {
        // Whole pixels keep the glyphs as sharp as they were rendered.
        x = std::round(x);
        y = std::round(y);
    }
    BeginBatch(source.texture);
    UiMesh::AddRect(vertices_, {x, y, w, h}, source.uv, UiColor32::From(color));
}

// A line of text on a dark plate over everything, the plate `padShare` of the text's height
// round it (whole pixels when `wholePad`). `place` gets the label's size and the padding and
// gives the text's top left corner.
template <class Place>
void UiPainter::DrawPlatedText(const void* owner, std::string_view text, int pixelSize, int align, float padShare,
                               bool wholePad, Color plate, Color ink, Place&& place) {
    if (!text_) text_ = std::make_unique<TextCache>();
    TextLabel& label = text_->Get(owner, text, pixelSize, 0, true, align, frame_);
    if (label.width <= 0 || label.height <= 0) return;
    Source source{};
    if (!LabelSource(label, source)) return;
    const float w = static_cast<float>(label.width), h = static_cast<float>(label.height);
    const float pad = wholePad ? std::round(h * padShare) : h * padShare;
    const Vec2 at = place(w, h, pad);
    BeginBatch(0);
    UiMesh::AddRect(vertices_, {at.x - pad, at.y - pad, w + 2 * pad, h + 2 * pad}, {}, UiColor32::From(plate));
    BeginBatch(source.texture);
    UiMesh::AddRect(vertices_, {at.x, at.y, w, h}, source.uv, UiColor32::From(ink));
}

void UiPainter::DrawNote(Vec2 screen) {
    const std::string_view note = ScreenNote::Current();
    if (note.empty()) return;
    static const char kOwner = 0; // the note's label in the cache
    const int pixelSize = std::clamp(static_cast<int>(screen.y / 30.0f), 12, 48);
    DrawPlatedText(&kOwner, note, pixelSize, 1, 0.4f, false, Color{0.05f, 0.06f, 0.1f, 0.8f}, Color{1, 1, 1, 1},
                   [&](float w, float h, float pad) {
                       return Vec2(std::round((screen.x - w) * 0.5f), std::round(screen.y - h - pad * 3.0f));
                   });
}

void UiPainter::DrawFps(Vec2 screen) {
    const std::string_view fps = FpsCounter::Text();
    if (fps.empty()) return;
    static const char kOwner = 0; // the counter's label in the cache
    const int pixelSize = std::clamp(static_cast<int>(screen.y / 40.0f), 12, 36);
    // The top left corner, on whole pixels.
    DrawPlatedText(&kOwner, fps, pixelSize, 0, 0.3f, true, Color{0.05f, 0.06f, 0.1f, 0.7f}, Color{0.6f, 1, 0.6f, 1},
                   [&](float, float h, float pad) { return Vec2(2 * pad, std::round(screen.y - h - 3 * pad)); });
}

void UiPainter::PaintWorldCanvas(Canvas& canvas) {
    // The camera drawn last sees it; no camera, nothing to see it with.
    const Camera* camera = nullptr;
    for (const Camera* c : world_.System<RenderScene>().cameras)
        if (!camera || c->depth >= camera->depth) camera = c;
    const Vec2 size = canvas.size();
    if (!camera || !(size.x > 0 && size.y > 0)) return;
    // A camera-facing bar at the lens (a chase camera swinging past an enemy) would cover the
    // view and tell nothing: it shows again once it is a step away.
    constexpr float kNearestBillboard = 1.5f;
    const float distance = glm::length(canvas.transform().position() - camera->transform().position());
    if (canvas.faceCamera && distance < kNearestBillboard) return;
    const RectTransform* rt = canvas.gameObject().GetComponent<RectTransform>();
    const Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
    // Canvas units on the object's x-y plane, the pivot at its origin; a camera-facing canvas takes
    // the camera's turn instead of its object's.
    Mat4 model = canvas.transform().localToWorldMatrix();
    if (canvas.faceCamera) {
        // Nearer than this a bar keeps the size it shows here: an enemy beside the lens would
        // otherwise hang a bar across half the view.
        constexpr float kFullSizeDistance = 4.0f;
        const float shrink = std::min(1.0f, distance / kFullSizeDistance);
        model = glm::translate(Mat4(1.0f), canvas.transform().position()) *
                glm::mat4_cast(camera->transform().rotation()) *
                glm::scale(Mat4(1.0f), canvas.transform().lossyScale() * shrink);
    }
    const Mat4 toClip = camera->viewProjectionMatrix() * model * glm::translate(Mat4(1.0f), Vec3(-pivot * size, 0.0f));
    const Vec4 view = camera->pixelRect();
    auto toPixels = [&](Vec4 clip) {
        return Vec2{view.x + (clip.x / clip.w * 0.5f + 0.5f) * view.z,
                    view.y + (clip.y / clip.w * 0.5f + 0.5f) * view.w};
    };
    // All of it in front of the camera, or none of it: a canvas crossing the eye would smear.
    const Vec2 corners[4] = {{0, 0}, {size.x, 0}, {0, size.y}, size};
    for (const Vec2& c : corners)
        if (!((toClip * Vec4(c, 0, 1)).w > 1e-3f)) return;
    const Vec2 mid = size * 0.5f;
    const float textScale =
        glm::length(toPixels(toClip * Vec4(mid + Vec2{0, 1}, 0, 1)) - toPixels(toClip * Vec4(mid, 0, 1)));
    const std::size_t first = vertices_.size();
    tints_.clear();
    Walk(canvas.gameObject(), canvas.rect(), 1.0f, true, {{1, 1}, textScale, false});
    for (std::size_t i = first; i < vertices_.size(); ++i) {
        UiVertex& v = vertices_[i];
        const Vec2 p = toPixels(toClip * Vec4(v.x, v.y, 0, 1));
        v.x = p.x;
        v.y = p.y;
    }
    if (canvas.faceCamera && first < vertices_.size()) StackBillboard(first);
}

void UiPainter::StackBillboard(std::size_t first) {
    constexpr float kGap = 2; // pixels between stacked bars
    Rect box{vertices_[first].x, vertices_[first].y, 0, 0};
    for (std::size_t i = first; i < vertices_.size(); ++i) {
        const float x0 = std::min(box.x, vertices_[i].x), y0 = std::min(box.y, vertices_[i].y);
        box = {x0, y0, std::max(box.xMax(), vertices_[i].x) - x0, std::max(box.yMax(), vertices_[i].y) - y0};
    }
    // Up past every earlier box it meets; each move clears one, so this ends within their count.
    float lift = 0;
    for (std::size_t pass = 0; pass <= billboards_.size(); ++pass) {
        bool moved = false;
        for (const Rect& other : billboards_) {
            const bool across = box.x < other.xMax() && other.x < box.xMax();
            const bool over = box.y + lift < other.yMax() && other.y < box.yMax() + lift;
            if (across && over) {
                lift = other.yMax() + kGap - box.y;
                moved = true;
            }
        }
        if (!moved) break;
    }
    box.y += lift;
    billboards_.push_back(box);
    if (lift == 0) return;
    for (std::size_t i = first; i < vertices_.size(); ++i) vertices_[i].y += lift;
}

void UiPainter::Prune() {
    const long long before = frame_ - kPruneEvery;
    if (text_) {
        text_->Prune(before, [this](TextLabel& l) {
            if (glOk_ && l.texture) glDeleteTextures(1, &l.texture);
        });
    }
    std::erase_if(sprites_, [before](const auto& kv) { return kv.second.lastUsed < before; });
    std::erase_if(fades_, [before](const auto& kv) { return kv.second.lastFrame < before; });
}

} // namespace engine
