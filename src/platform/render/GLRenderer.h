#pragma once
// Forward renderer on SDL2 + OpenGL 3.3 core: one directional light (Lambert plus ambient), up to
// kMaxPointLights point lights, a sky gradient, linear fog, frustum culling and instanced draws of
// repeated mesh/material pairs. Draws into its own framebuffer, then copies it to the window, so
// screenshots and tests read back the frame whatever the window system does.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Renderer.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

class SdlInput;

class GLRenderer final : public Renderer {
public:
    // Instances per draw call; a bigger group takes several calls.
    static constexpr int kMaxInstancesPerDraw = 1024;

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

protected:
    void BeginDraw() override;
    void DrawCamera(const Camera& camera, const std::vector<DrawItem>& items, const std::vector<DrawBatch>& batches) override;
    void BeginOverlay() override;
    void EndDraw() override;

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
    };
    struct GpuTexture {
        std::string path;
        unsigned id = 0;
    };

    bool Start(const WindowOptions& options);
    bool MakePrograms();
    void ResizeTarget(int width, int height);
    const GpuMesh& Upload(const Mesh& mesh);
    unsigned TextureFor(const Material& material);
    unsigned LoadTexture(const std::string& path);
    void OnEvent(const SDL_Event& event);

    bool ok_ = false;
    std::string why_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoStarted_ = false;
    bool fullscreen_ = false;
    SdlInput* input_ = nullptr;
    int listener_ = 0;

    unsigned litProgram_ = 0, skyProgram_ = 0;
    unsigned emptyVao_ = 0;
    unsigned instanceVbo_ = 0;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    int targetW_ = 0, targetH_ = 0;
    unsigned whiteTexture_ = 0;

    // Uniform locations, looked up once.
    struct {
        int viewProj, color, mainTex, lightDir, lightColor, ambient, cameraPos, fogColor, fog, pointCount, pointPos, pointColor;
    } lit_{};
    struct {
        int invViewProj, cameraPos, top, horizon, ground;
    } sky_{};

    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<std::string, unsigned> textures_;
    std::unordered_map<const Material*, GpuTexture> materialTextures_;
    std::vector<float> instanceData_;
};

} // namespace engine
