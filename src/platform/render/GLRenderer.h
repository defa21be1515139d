#pragma once
// Forward renderer on SDL2 + OpenGL 3.3 core (or OpenGL ES 3.0): one directional light (Lambert
// plus ambient) with a PCF shadow map, up to kMaxPointLights point lights, a sky gradient, linear
// fog, frustum culling, instanced draws of repeated submesh/material pairs, instanced particle
// quads and blended line/trail strips. Draws into its own framebuffer, then copies it to the window, so
// screenshots and tests read back the frame whatever the window system does.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

class SdlInput;

class GLRenderer final : public Renderer {
public:
    // Instances per draw call; a bigger group takes several calls.
    static constexpr int kMaxInstancesPerDraw = 1024;
    // A model matrix and a colour.
    static constexpr int kInstanceFloats = 20;

    GLRenderer(World& world, const WindowOptions& options);
    ~GLRenderer() override;
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    // False when no window or GL 3.3 context could be made; why() says what failed.
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    bool DrawsPixels() const override { return ok_; }
    bool ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height) override;
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    // Waits for the display's refresh on each frame shown; false when the driver refuses.
    bool SetVsync(bool on) override;
    bool gles() const { return gles_; }
    // What the cameras drew into in the last frame: the frame itself, or below 100 % render scale
    // a smaller target scaled up onto it before the overlays.
    Vec2 sceneTargetSize() const {
        return scaled_ ? Vec2(sceneW_, sceneH_) : Vec2(targetW_, targetH_);
    }
    // The first lines every shader of this context needs ("#version 330 core", or the ES version
    // and default precisions); other passes (the UI) put it before their version-less sources.
    const char* shaderPrefix() const;

protected:
    void BeginDraw() override;
    void DrawCamera(const Camera& camera, const ViewDraw& view) override;
    void BeginOverlay() override;
    void EndDraw() override;

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
        std::uint64_t serial = 0; // Mesh::serial of what was uploaded
    };
    struct GpuTexture {
        std::string path;
        unsigned id = 0;
    };

    bool Start(const WindowOptions& options);
    bool MakePrograms();
    void ResizeTarget(int width, int height);
    void ResizeSceneTarget(int width, int height);
    unsigned SceneTarget() const { return scaled_ ? sceneFbo_ : fbo_; }
    const GpuMesh& Upload(const Mesh& mesh);
    // Draws batches as instances with the program in use; its model attribute is at location 3.
    // Lit, only the opaque batches or only the translucent ones; unlit (shadows), all of them.
    void DrawBatches(const std::vector<DrawItem>& items, const std::vector<DrawBatch>& batches, bool lit,
                     bool blended);
    static bool IsBlended(const Material& m) { return DrawsBlended(m); }
    void DrawShadowMap(const ViewDraw& view);
    void DrawParticles(const Camera& camera, const ViewDraw& view);
    void DrawEffects(const Camera& camera, const ViewDraw& view);
    void SetFog(int cameraPos, int fog, int fogColor, const Camera& camera);
    bool MakeShadowMap();
    unsigned TextureFor(const Material& material);
    unsigned LoadTexture(const std::string& path);
    void OnEvent(const SDL_Event& event);

    bool ok_ = false;
    std::string why_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoStarted_ = false;
    bool fullscreen_ = false;
    bool gles_ = false;
    SdlInput* input_ = nullptr;
    int listener_ = 0;

    unsigned litProgram_ = 0, skyProgram_ = 0, depthProgram_ = 0, particleProgram_ = 0, effectProgram_ = 0;
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    unsigned particleVao_ = 0, particleVbo_ = 0, effectVao_ = 0, effectVbo_ = 0;
    std::size_t particleCapacity_ = 0, effectCapacity_ = 0; // bytes in the buffers
    unsigned emptyVao_ = 0;
    unsigned instanceVbo_ = 0;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    int targetW_ = 0, targetH_ = 0;
    // Below 100 % render scale the cameras draw here, and the frame is scaled up into fbo_.
    unsigned sceneFbo_ = 0, sceneColorRb_ = 0, sceneDepthRb_ = 0;
    int sceneW_ = 0, sceneH_ = 0;
    bool scaled_ = false; // this frame's cameras draw into sceneFbo_
    unsigned whiteTexture_ = 0;

    // Uniform locations, looked up once.
    struct {
        int viewProj, mainTex, lightDir, lightColor, ambient, cameraPos, fogColor, fog, pointCount, pointPos, pointColor;
        int shadowMap, lightViewProj, shadow, rim, waves;
    } lit_{};
    struct {
        int lightViewProj;
    } depth_{};
    struct {
        int viewProj, right, up, cameraPos, fog, fogColor;
    } particle_{};
    struct {
        int viewProj, cameraPos, fog, fogColor;
    } effect_{};
    // Per camera: the shadow uniform before the per-batch receive flag.
    float shadowOn_ = 0, shadowStrength_ = 0, shadowOffset_ = 0;
    struct {
        int invViewProj, cameraPos, top, horizon, ground, sunDir, sunColor, clouds;
    } sky_{};
    float time_ = 0;          // the world's seconds, wrapped, for waves and clouds
    bool hasBlended_ = false; // this view has translucent batches

    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<std::string, unsigned> textures_;
    std::unordered_map<const Material*, GpuTexture> materialTextures_;
    std::vector<float> instanceData_;
};

} // namespace engine
