#pragma once
// The drawing backend interface. A Renderer is a WorldSystem: in the frame's draw phase it walks
// the RenderScene, culls against each camera's frustum, groups what is left by mesh and material
// and hands the groups to the backend, cameras in increasing depth; then the overlay passes (the
// UI) are drawn last, over everything.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/World.h"
#include "platform/ui/Display.h"

namespace engine {

class Camera;
class Canvas;
class RenderScene;
struct Mesh;
class Material;

struct RenderSettings {
    Color skyTop{0.33f, 0.55f, 0.86f, 1};
    Color skyHorizon{0.78f, 0.86f, 0.94f, 1};
    Color skyGround{0.42f, 0.40f, 0.38f, 1}; // below the horizon
    Color ambient{0.35f, 0.37f, 0.42f, 1};
    bool fog = true;
    Color fogColor{0.78f, 0.86f, 0.94f, 1}; // the horizon, so far things melt into the sky
    float fogStart = 60;
    float fogEnd = 400;
    // One shadowed directional light (the first enabled one), its map fitted around the view out
    // to shadowDistance; shadowStrength 1 is black shadow, 0 none.
    bool shadows = true;
    float shadowDistance = 50;
    float shadowStrength = 0.7f;
    // The sky's sun disc: the direction towards it (zero: straight against the shadowed light)
    // and how much of the sky clouds cover (0..1).
    Vec3 sunDirection{0, 0, 0};
    float clouds = 0.45f;
    // A soft light on silhouettes from the sky behind them (0 none).
    float rimLight = 0.22f;
};

// Counted by the backend for the last frame drawn.
struct RenderStats {
    int drawCalls = 0; // sky included
    int objectsDrawn = 0;
    int objectsCulled = 0;
};

// One submesh of one renderer, placed in the world. `color` is its material's colour, drawn per
// instance, so materials that differ only in colour share one call.
struct DrawItem {
    const Mesh* mesh;
    const Material* material;
    Color color;
    Mat4 model;
    std::uint32_t firstIndex;
    std::uint32_t indexCount;
    bool castShadows;
    bool receiveShadows;
};

// Items of one submesh and material kind (texture, waves, blended), drawn as instances.
struct DrawBatch {
    const Mesh* mesh;
    const Material* material;
    std::uint32_t firstIndex;
    std::uint32_t indexCount;
    bool receiveShadows;
    std::size_t first; // into the frame's items
    std::size_t count;
};

// A camera-facing particle quad.
struct ParticleInstance {
    Vec3 position;
    float size;
    Color color;
};

// Lines, trails and ribbons: blended, unlit triangles.
struct EffectVertex {
    Vec3 position;
    Color color;
};

// Everything one camera draws this frame.
struct ViewDraw {
    const std::vector<DrawItem>& items;
    const std::vector<DrawBatch>& batches;
    // Shadow casters seen from the light; empty when there is no shadow this frame.
    const std::vector<DrawItem>& casterItems;
    const std::vector<DrawBatch>& casterBatches;
    bool shadowed;
    Mat4 lightViewProj;
    Vec3 lightDir;
    float shadowTexel; // world size of one shadow-map texel
    const std::vector<ParticleInstance>& particles;
    const std::vector<EffectVertex>& effectTriangles;
};

class Renderer : public WorldSystem {
public:
    static constexpr int kShadowMapSize = 2048;

    explicit Renderer(World& world);
    // Leaves the world's frame; destroy it before the world.
    ~Renderer() override { world_.RemoveSystem(this); }

    SystemPhase phase() const override { return SystemPhase::Presentation; }
    virtual bool DrawsPixels() const { return false; }
    // Shown frames wait for the display's refresh; false when there is no display to wait for.
    virtual bool SetVsync(bool /*on*/) { return false; }
    Vec2 screenSize() const { return screenSize_; }
    // The player's display options, for every renderer in the process: the share of the screen's
    // pixels the cameras draw in (0.5..1, scaled up to the screen; the overlays keep the whole
    // screen), and whether any shadow is drawn.
    static void SetPlayerRenderScale(float scale);
    static float PlayerRenderScale();
    static void SetPlayerShadows(bool on);
    static bool PlayerShadows();
    // The pixels the cameras draw into: the screen times the render scale, at least 1 a side.
    Vec2 sceneSize() const;
    const RenderStats& stats() const { return stats_; }
    // The look with no RenderEnvironment enabled; the newest enabled environment overrides it.
    RenderSettings settings;
    const RenderSettings& activeSettings() const;

    // Drawn after every camera, in the order added, over the whole screen with depth off and
    // blending on; only a renderer that draws runs them. The UI hooks in here. Add and remove
    // passes between frames, not from inside a pass.
    using OverlayPass = std::function<void(Vec2 screenSize)>;
    int AddOverlayPass(OverlayPass pass);
    void RemoveOverlayPass(int id);

    // PNG frames into dir, every `every` frames (0: none), named frame-000060.png by frame count.
    // F12 saves shot-<frame>.png there too; with no dir set, into <data dir>/screenshots.
    // The folder is made when needed; a failed periodic write logs one [error] and stops them.
    void SetScreenshots(std::filesystem::path dir, long long every);
    // The last frame as rows of RGBA bytes, bottom row first; false when nothing is drawn.
    virtual bool ReadPixels(std::vector<unsigned char>& /*rgba*/, int& /*width*/, int& /*height*/) { return false; }
    // Writes the last frame; false (and one [error]) when it cannot.
    bool SaveScreenshot(const std::filesystem::path& file);

    void Draw() override;

protected:
    // Backend hooks, called from Draw.
    virtual void BeginDraw() {}
    virtual void DrawCamera(const Camera& camera, const ViewDraw& view) = 0;
    virtual void BeginOverlay() {}
    virtual void EndDraw() {}
    void SetScreenSize(Vec2 pixels) { screenSize_ = pixels; }
    // Gives every screen-space canvas the screen size, like the cameras.
    void SizeCanvases();
    // Asks for one screenshot into the screenshot dir at the end of this frame (F12).
    void RequestScreenshot() { screenshotRequested_ = true; }

    World& world_;
    RenderScene& scene_;
    RenderStats stats_;

private:
    void Gather(const Camera& camera);
    // Casters inside the light's box around the view; false when this frame has no shadow.
    bool GatherShadowCasters(const Camera& camera, Mat4& lightViewProj, Vec3& lightDir, float& texel);
    // Items whose materials differ at most in colour take one of them, so they group together:
    // the colour travels with each instance (the characters' parts in their many paints).
    void ShareMaterialKinds(std::vector<DrawItem>& items);
    // Shadow casters group by submesh alone: depth needs no material.
    static void Batch(std::vector<DrawItem>& items, std::vector<DrawBatch>& batches, bool byMaterial);
    void TakeScreenshots();

    Vec2 screenSize_ = Display::kDefaultWindowSize;
    std::shared_ptr<const Material> defaultMaterial_; // for renderers given none
    std::vector<Camera*> cameras_;
    // Found again when the object count changes and once a second, so a steady frame searches
    // nothing and allocates nothing.
    std::vector<Ref<Canvas>> canvases_;
    std::uint64_t canvasMembership_ = ~std::uint64_t(0);
    long long canvasFrame_ = 0;
    std::vector<DrawItem> items_;
    struct MaterialSlot {
        std::size_t hash;
        const Material* material;
        const Material* shared; // the first equal one
    };
    std::vector<MaterialSlot> materialSlots_;
    std::vector<DrawBatch> batches_;
    std::vector<DrawItem> casterItems_;
    std::vector<DrawBatch> casterBatches_;
    std::vector<ParticleInstance> particles_;
    std::vector<EffectVertex> effectTriangles_;
    struct Overlay {
        int id;
        OverlayPass pass;
    };
    std::vector<Overlay> overlays_;
    int nextOverlayId_ = 1;
    std::filesystem::path screenshotDir_;
    long long screenshotEvery_ = 0;
    bool screenshotRequested_ = false;
    bool screenshotFailed_ = false;
    std::vector<unsigned char> pixels_;
};

// Headless: nothing is drawn, but cameras still learn the screen size, so projections work.
// The screen is the Display's window size (its default when no window ever opened), the same
// pixels the UI lays out in; a size given here is set on the Display.
class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(World& world);
    NullRenderer(World& world, Vec2 screen);
    void Draw() override;

protected:
    void DrawCamera(const Camera&, const ViewDraw&) override {}
};

struct WindowOptions {
    // The window's size in screen units (the drawable may have more pixels). The Display's
    // default, so an offscreen run lays out its UI like a headless one.
    int width = static_cast<int>(Display::kDefaultWindowSize.x);
    int height = static_cast<int>(Display::kDefaultWindowSize.y);
    std::string title = "Triform";
    // No window on screen: SDL's offscreen driver (EGL pbuffer). Forced when there is no display.
    bool offscreen = false;
    bool fullscreen = false;
    // An OpenGL ES 3.0 context instead of desktop GL 3.3 core (the same shaders, ES dialect).
    // Defaults to the build option TRIFORM_GLES; the environment variable TRIFORM_GLES=1 or 0
    // overrides it at run time.
    bool gles = DefaultGles();
    // Wait for the display's refresh on every frame shown.
    bool vsync = false;
    static bool DefaultGles();
};

// The GL renderer when it can start, else one [warning] and the NullRenderer, already added to
// the world's frame. The caller owns it and must destroy it before the world.
std::unique_ptr<Renderer> MakeRenderer(World& world, bool wantGl, const WindowOptions& options);

} // namespace engine
