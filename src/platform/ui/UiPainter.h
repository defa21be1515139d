#pragma once
// Draws the world's UI in a renderer's overlay pass, over the 3D: every active root canvas
// bottom to top (the order UiSystem routes in), each hierarchy parents first, later siblings on
// top. Images (sprite or flat colour, fills, nine-slice, preserve aspect), Text through the
// TextCache, Button state tints on their target graphic, CanvasGroup alpha multiplied down the
// tree. Geometry goes into one vertex buffer a frame; a draw call is made per texture run.
// World-space canvases are seen through the camera of highest depth, over the 3D (no depth test).
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Handle.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiAtlas.h"
#include "platform/ui/UiMesh.h"

namespace engine {

class Canvas;
class Image;
class Renderer;
class SceneObject;
class TextCache;
struct TextLabel;
class World;
struct TextureImage;

struct UiPaintStats {
    int drawCalls = 0;
    int vertices = 0;
    int textRenders = 0; // labels rendered this frame (0 on a steady frame)
    int atlasResets = 0; // the atlas filled up and was started afresh (0 on a steady frame)
};

class UiPainter {
public:
    // atlasSize: the side of the shared texture small images go in (tests make it small).
    explicit UiPainter(World& world, int atlasSize = UiAtlas::kDefaultSize);
    // Frees its GL objects; the renderer it is attached to (and its context) must still live.
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Adds the overlay pass to a renderer that draws pixels; false (nothing added) otherwise.
    bool Attach(Renderer& renderer);
    void Detach();

    // One overlay pass: lays out and draws every canvas for a screen of that many pixels.
    void Paint(Vec2 screenSize);
    const UiPaintStats& stats() const { return stats_; }
    // The geometry of the last Paint, in screen pixels (tests).
    const std::vector<UiVertex>& vertices() const { return vertices_; }

private:
    struct Batch {
        unsigned texture;
        int first;
        int count;
    };
    struct SpriteSlot {
        std::string ref;
        const TextureImage* image = nullptr;
        long long lastUsed = 0;
    };
    // What an image is drawn from: a texture and the part of it.
    struct Source {
        unsigned texture;
        UvRect uv;
    };
    struct Fade {
        Color from, to, now;
        float elapsed = 0;
        long long lastFrame = 0;
    };
    struct Tint {
        const Image* image;
        Color color;
    };
    struct CanvasSpace {
        Vec2 pixelsPerUnit;      // per axis: canvas units to the units geometry is made in
        float textPixelsPerUnit; // screen pixels per canvas unit, for font sizes
        bool snap;               // geometry is in screen pixels: put labels on whole pixels
    };

    bool StartGl();
    void CollectCanvases();
    void PaintWorldCanvas(Canvas& canvas);
    void StackBillboard(std::size_t firstVertex);
    static bool HasCanvasAbove(const SceneObject& object);
    void Walk(SceneObject& object, Rect rect, float alpha, bool root, const CanvasSpace& space);
    void DrawImage(const Image& image, const Rect& units, float alpha, const CanvasSpace& space);
    void DrawTiles(const class TileGrid& grid, const Rect& units, float alpha, const CanvasSpace& space);
    void DrawText(const class Text& text, const Rect& units, float alpha, const CanvasSpace& space);
    // Where a rendered label is drawn from: the atlas, or a texture of its own (uploaded when it
    // changed). False while the atlas is being rebuilt.
    bool LabelSource(TextLabel& label, Source& source);
    // The screen note (ScreenNote) on a dark plate at the top, over every canvas.
    template <class Place>
    void DrawPlatedText(const void* owner, std::string_view text, int pixelSize, int align, float padShare,
                        bool wholePad, Color plate, Color ink, Place&& place);
    void DrawNote(Vec2 screen);
    void DrawFps(Vec2 screen);
    unsigned TextureOf(const TextureImage& image);
    Source SourceOf(const TextureImage& image);
    bool PlaceInAtlas(int w, int h, const unsigned char* rgba, unsigned revision, AtlasPlace& place);
    const TextureImage* SpriteOf(const Image& image);
    void BeginBatch(unsigned texture);
    Color FadedTint(const class Button& button);
    void Prune();

    World& world_;
    Renderer* renderer_ = nullptr;
    int pass_ = 0;
    bool glTried_ = false, glOk_ = false;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, whiteTexture_ = 0;
    int screenLoc_ = -1, texLoc_ = -1;
    std::size_t vboCapacity_ = 0;
    long long frame_ = 0;

    std::unique_ptr<TextCache> text_;
    std::unordered_map<const TextureImage*, unsigned> textures_;
    std::unordered_map<const Image*, SpriteSlot> sprites_;
    std::unordered_map<const Button*, Fade> fades_;
    std::unordered_map<const TextureImage*, AtlasPlace> atlasPlaces_;
    UiAtlas atlas_;
    unsigned atlasTexture_ = 0;
    const TextureImage* white_ = nullptr;
    bool atlasCleared_ = false; // this frame
    bool restart_ = false;      // the atlas filled up mid-frame: lay the frame out again
    std::vector<unsigned char> scratch_;
    // Rebuilt each frame; capacities stay, so a steady frame allocates nothing.
    struct KnownCanvas {
        Ref<Canvas> canvas;
        bool active; // as of the last frame
    };
    std::vector<KnownCanvas> canvases_; // in the order they were enabled, as UiSystem routes them
    std::uint64_t canvasMembership_ = ~std::uint64_t(0);
    long long canvasFrame_ = 0;
    std::vector<Canvas*> roots_;
    std::vector<Tint> tints_;
    std::vector<UiVertex> vertices_;
    std::vector<Rect> billboards_; // screen boxes of this frame's camera-facing canvases, in pixels
    std::vector<Batch> batches_;
    UiPaintStats stats_;
};

} // namespace engine
