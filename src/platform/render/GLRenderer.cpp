/*
 * Draws the world with OpenGL into its own framebuffer and copies that to an SDL window, which may
 * be offscreen. Start brings up video, context, programs, shadow map and buffers in that order,
 * and ok_ records whether it got through. In a frame, BeginDraw chooses and clears the scene
 * target, DrawCamera draws one view into it, BeginOverlay enlarges a scaled scene to the full
 * frame, and EndDraw presents it. Meshes and textures are uploaded on first use and cached by mesh
 * address and path. The passes share GL state, so several steps below exist to undo what an
 * earlier pass left set.
 */
#include "platform/render/GLRenderer.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "platform/input/SdlInput.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderScene.h"
#include "platform/render/SanitizerDriverPin.h"
#include "platform/render/Texture.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"
#include "platform/ui/Display.h"

namespace engine {

namespace {

// Shader bodies without a version line: Link puts the dialect's prefix in front (GLSL 330 core
// on desktop, GLSL ES 3.00 with precisions on GLES).
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aTint; // the material's colour, per instance
uniform mat4 uViewProj;
uniform vec2 uWaves; // height (0: not water), time
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec2 vScale; // metres across the top face along uv x (world z) and uv y (world x)
void main() {
    vec4 world = aModel * vec4(aPos, 1.0);
    vNormal = transpose(inverse(mat3(aModel))) * aNormal;
    if (uWaves.x > 0.0 && aNormal.y > 0.5)
        world.y += uWaves.x * (sin(world.x * 0.8 + uWaves.y * 1.5) + sin(world.z * 0.6 - uWaves.y * 1.2)) * 0.5;
    vWorld = world.xyz;
    vUv = aUv;
    vColor = aTint * aColor;
    vScale = vec2(length(aModel[2].xyz), length(aModel[0].xyz));
    gl_Position = uViewProj * world;
}
)";

// SunVisible averages nine comparison taps around the point and blends by strength: with 3 of 9
// lit and strength 0.6 the sun keeps 0.6 of its light. Points outside the shadow map count as lit.
// A point light falls off with the square of the remaining range, so at half its range a quarter
// is left and at the full range none. In the water branch, faces that do not look up keep their
// plain normal and get no foam. Fog changes the colour and leaves alpha alone.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec2 vScale;
uniform sampler2D uMainTex;
uniform sampler2DShadow uShadowMap;
uniform mat4 uLightViewProj;
uniform vec3 uShadow;     // on (and received), strength, normal offset
uniform vec3 uLightDir;   // the way the light travels
uniform vec3 uLightColor; // colour times intensity; black without a light
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;        // start, end, on
uniform vec4 uRim;        // sky colour, strength
uniform vec2 uWaves;      // height (0: not water), time
uniform int uPointCount;
uniform vec4 uPointPos[4];   // xyz, range
uniform vec3 uPointColor[4];
out vec4 oColor;
float SunVisible(vec3 n) {
    if (uShadow.x < 0.5) return 1.0;
    // Pushed out along the normal by a texel or so, so a surface does not shadow itself.
    vec4 p = uLightViewProj * vec4(vWorld + n * uShadow.z, 1.0);
    vec3 q = p.xyz / p.w * 0.5 + 0.5;
    if (q.x <= 0.0 || q.x >= 1.0 || q.y <= 0.0 || q.y >= 1.0 || q.z >= 1.0) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) lit += texture(uShadowMap, vec3(q.xy + vec2(float(x), float(y)) * texel, q.z - 0.0004));
    return mix(1.0, lit / 9.0, uShadow.y);
}
vec3 PointLights(vec3 n) {
    vec3 light = vec3(0.0);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        float fall = clamp(1.0 - dist / max(uPointPos[i].w, 1e-4), 0.0, 1.0);
        light += uPointColor[i] * fall * fall * max(dot(n, d / max(dist, 1e-4)), 0.0);
    }
    return light;
}
void main() {
    vec4 base = vColor * texture(uMainTex, vUv);
    vec3 n = normalize(vNormal);
    vec3 toEye = normalize(uCameraPos - vWorld);
    vec3 c;
    float alpha = base.a;
    if (uWaves.x > 0.0) {
        // Water: the slope of three travelling ripples bends the normal.
        vec2 p = vWorld.xz;
        float t = uWaves.y;
        vec2 g = vec2(0.9, 0.4) * cos(dot(p, vec2(0.9, 0.4)) * 1.3 + t * 1.7)
               + vec2(-0.5, 0.85) * cos(dot(p, vec2(-0.5, 0.85)) * 2.3 + t * 2.2) * 0.6
               + vec2(0.3, -0.95) * cos(dot(p, vec2(0.3, -0.95)) * 4.1 - t * 2.9) * 0.35;
        vec3 wn = normalize(vec3(-g.x * 0.16, 1.0, -g.y * 0.16));
        if (n.y < 0.5) wn = n;
        float fresnel = pow(1.0 - max(dot(wn, toEye), 0.0), 3.0);
        float sun = SunVisible(n);
        float glint = pow(max(dot(reflect(-toEye, wn), -uLightDir), 0.0), 90.0) * sun;
        c = base.rgb * (uAmbient + uLightColor * max(dot(wn, -uLightDir), 0.0) * (0.4 + 0.6 * sun) + PointLights(wn));
        c = mix(c, uRim.rgb, fresnel * 0.55) + uLightColor * glint;
        // Foam where the water meets its banks, its edge wobbling with the waves.
        vec2 side = min(vUv, 1.0 - vUv) * vScale;
        float wobble = sin(vWorld.x * 2.9 + t * 1.3) * 0.07 + sin(vWorld.z * 2.3 - t * 1.1) * 0.07;
        float foam = (1.0 - smoothstep(0.12, 0.5, min(side.x, side.y) + wobble)) * step(0.5, n.y);
        c = mix(c, (uAmbient + uLightColor * 0.8) * 0.95, foam * 0.8);
        alpha = clamp(mix(base.a, 1.0, max(foam, fresnel * 0.5)), 0.0, 1.0);
    } else {
        float facing = max(dot(n, -uLightDir), 0.0);
        vec3 light = uAmbient + uLightColor * facing * (facing > 0.0 ? SunVisible(n) : 1.0) + PointLights(n);
        c = base.rgb * light;
        // Sky light on silhouettes, strongest on upright faces turned from the eye.
        float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * (1.0 - abs(n.y) * 0.7);
        c += uRim.rgb * (rim * uRim.a) * base.rgb * 1.6;
    }
    float f = uFog.z * clamp((distance(vWorld, uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
    oColor = vec4(mix(c, uFogColor, f), alpha);
}
)";

// Shadow casters: depth only.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (aModel * vec4(aPos, 1.0)); }
)";

// Empty on purpose: the depth value comes from gl_Position, and the shadow framebuffer has no
// colour attachment to write to.
const char* kDepthFragment = R"(
void main() {}
)";

// One triangle over the whole screen; no vertex buffer.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;    // towards the sun
uniform vec3 uSunColor;
uniform vec2 uClouds;    // cover, time
out vec4 oColor;
float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 s = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), s.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), s.x), s.y);
}
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, sqrt(dir.y)) : mix(uHorizon, uGround, clamp(-dir.y * 4.0, 0.0, 1.0));
    float toSun = max(dot(dir, uSunDir), 0.0);
    c += uSunColor * (pow(toSun, 12.0) * 0.12 + pow(toSun, 300.0) * 0.35);
    if (dir.y > 0.0 && uClouds.x > 0.0) {
        // Clouds on a flat layer overhead, drifting; thinner towards the horizon.
        vec2 p = dir.xz / (dir.y + 0.08) * 0.9 + vec2(uClouds.y * 0.012, uClouds.y * 0.005);
        float n = Noise(p) * 0.55 + Noise(p * 2.1 + 3.7) * 0.3 + Noise(p * 4.3 + 7.1) * 0.15;
        float cover = smoothstep(1.0 - uClouds.x, 1.05 - uClouds.x * 0.5, n) * smoothstep(0.0, 0.18, dir.y);
        vec3 cloud = mix(uHorizon * 0.88, vec3(1.0), smoothstep(0.3, 0.9, n)) + uSunColor * pow(toSun, 6.0) * 0.25;
        c = mix(c, cloud, cover * 0.9);
    }
    // The disc last, so clouds pass behind a sun that still shows.
    c = mix(c, uSunColor * 1.15 + vec3(0.15), smoothstep(0.99935, 0.9996, toSun));
    oColor = vec4(c, 1.0);
}
)";

// Particles: a quad per instance turned to the camera, a soft round spot.
const char* kParticleVertex = R"(
layout(location = 0) in vec4 aCentreSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uCameraPos;
uniform vec3 uFog; // start, end, on
out vec2 vCorner;
out vec4 vColor;
out float vFog;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vCorner = corner;
    vColor = aColor;
    vec3 p = aCentreSize.xyz + (uRight * corner.x + uUp * corner.y) * (aCentreSize.w * 0.5);
    vFog = uFog.z * clamp((distance(p, uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// vCorner runs from -1 to 1 over the quad, so r is the distance from the centre in half sizes and
// the corners past 1 are dropped. Alpha is full up to 0.5 and fades to 0 at 1; at 0.75 half is
// left.
const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in float vFog;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    oColor = vec4(mix(vColor.rgb, uFogColor, vFog), vColor.a * (1.0 - smoothstep(0.5, 1.0, r)));
}
)";

// Lines, trails and ribbons: coloured triangles, unlit.
const char* kEffectVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uFog; // start, end, on
out vec4 vColor;
out float vFog;
void main() {
    vColor = aColor;
    vFog = uFog.z * clamp((distance(aPos, uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Fog pulls the colour towards uFogColor but keeps alpha, so a distant strip takes on the fog's
// colour without growing more transparent.
const char* kEffectFragment = R"(
in vec4 vColor;
in float vFog;
uniform vec3 uFogColor;
out vec4 oColor;
void main() { oColor = vec4(mix(vColor.rgb, uFogColor, vFog), vColor.a); }
)";

// The version directive has to come before any other code, so this is the first string handed to
// the compiler.
const char* kDesktopPrefix = "#version 330 core\n";
// GLSL ES gives fragment shaders no default precision for floats or shadow samplers, so the lit
// fragment shader would not compile without these lines. They also make the precision of uWaves
// agree between the two stages that declare it, which linking requires.
const char* kGlesPrefix =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";

// Returns the shader, or 0 with the compiler's log in `why`; GL never hands out 0 as a shader
// name, so callers can test for it. The failed shader is deleted here, leaving the caller nothing
// to free.
unsigned Compile(GLenum type, const char* prefix, const char* source, std::string& why) {
    const GLuint s = glCreateShader(type);
    const char* parts[2] = {prefix, source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint okFlag = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &okFlag);
    if (!okFlag) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        why = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned Link(const char* prefix, const char* vertex, const char* fragment, std::string& why) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, prefix, vertex, why);
    // Skipped when the vertex shader failed, so `why` keeps that first error.
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, prefix, fragment, why) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; it goes away together with the program. From here
    // on the program is the one handle left to free.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint okFlag = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &okFlag);
    if (!okFlag) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
        why = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Writes to whichever program is in use, so glUseProgram must come first. `scale` carries a
// light's intensity; alpha is not sent.
void SetColor3(int location, const Color& c, float scale = 1) {
    glUniform3f(location, c.r * scale, c.g * scale, c.b * scale);
}

// A variable that is set but empty counts as no display, the same as one that is missing.
bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

} // namespace

GLRenderer::GLRenderer(World& world, const WindowOptions& options) : Renderer(world) {
    ok_ = Start(options);
    // After a failed start no listener is registered; the object stays alive just to report why(),
    // and its destructor frees whatever Start managed to make.
    if (!ok_) return;
    // The input system must already be in the world when the renderer is built, or the window keys
    // handled in OnEvent do nothing. With several, the last one found is used.
    for (WorldSystem* s : world.systems())
        if (auto* in = dynamic_cast<SdlInput*>(s)) input_ = in;
    // The lambda holds `this`, so the destructor has to take the listener off before the object
    // goes.
    if (input_) listener_ = input_->AddEventListener([this](const SDL_Event& e) { OnEvent(e); });
}

// Works after a partial Start as well. The order matters: the listener first, then GL objects
// while their context is current, then the context, the window it was made for, and last the video
// subsystem. GL ignores the name 0 in these delete calls, so handles that were never made need no
// test.
GLRenderer::~GLRenderer() {
    if (input_ && listener_) input_->RemoveEventListener(listener_);
    if (context_) {
        SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
        for (auto& [mesh, gpu] : meshes_) {
            glDeleteVertexArrays(1, &gpu.vao);
            glDeleteBuffers(1, &gpu.vbo);
            glDeleteBuffers(1, &gpu.ebo);
        }
        // Paths that failed to load share the white texture's id, so it may be deleted here more
        // than once; GL ignores names that no longer exist.
        for (auto& [path, id] : textures_) glDeleteTextures(1, &id);
        glDeleteTextures(1, &whiteTexture_);
        glDeleteBuffers(1, &instanceVbo_);
        glDeleteVertexArrays(1, &emptyVao_);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &colorRb_);
        glDeleteRenderbuffers(1, &depthRb_);
        glDeleteFramebuffers(1, &sceneFbo_);
        glDeleteRenderbuffers(1, &sceneColorRb_);
        glDeleteRenderbuffers(1, &sceneDepthRb_);
        glDeleteProgram(litProgram_);
        glDeleteProgram(skyProgram_);
        glDeleteProgram(depthProgram_);
        glDeleteProgram(particleProgram_);
        glDeleteProgram(effectProgram_);
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteTextures(1, &shadowTex_);
        glDeleteVertexArrays(1, &particleVao_);
        glDeleteBuffers(1, &particleVbo_);
        glDeleteVertexArrays(1, &effectVao_);
        glDeleteBuffers(1, &effectVbo_);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Returns false with the reason in why_ and cleans nothing up itself, leaving that to the
// destructor. The members it sets along the way (videoStarted_, window_, context_) tell the
// destructor how far it got.
bool GLRenderer::Start(const WindowOptions& options) {
    const bool offscreen = options.offscreen || !HaveDisplay();
    // `dummy` has no GL; the offscreen driver gives an EGL pbuffer (Mesa llvmpipe on a server).
    // The hint must be in place before the video subsystem starts.
    if (offscreen && !SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    PinGlDriverForSanitizers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why_ = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // Set only once the subsystem is up, so the destructor's quit balances exactly this one init.
    videoStarted_ = true;
    gles_ = options.gles;
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both. The result is ES 3.0 or 3.3 core, matching the two shader prefixes.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // No high-DPI drawable: pointer events come in window units, and the UI routes them in the
    // same pixels the frame is drawn in.
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!offscreen) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen && !offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int w = std::clamp(options.width, 16, 8192), h = std::clamp(options.height, 16, 8192);
    // A window larger than the desktop would open cut off: shrink it to 90% of the usable area,
    // keeping its shape (a 1920x1080 window on a 1366x768 laptop).
    SDL_Rect usable{};
    if (!offscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // The 1.0 keeps a window that fits from being enlarged. For 1920x1080 with 1366x768
        // usable, the ratios are about 0.6403 and 0.64; the smaller wins and gives 1228x691.
        const double fit = std::min({1.0, 0.9 * usable.w / w, 0.9 * usable.h / h});
        w = std::max(16, static_cast<int>(w * fit));
        h = std::max(16, static_cast<int>(h * fit));
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        why_ = std::string("window: ") + SDL_GetError();
        return false;
    }
    // The screen's own mode, which a desktop window rarely fills (the UI adjuster reads it).
    SDL_DisplayMode mode{};
    // SDL_GetWindowDisplayIndex returns a negative number on failure; max turns that into the
    // first display.
    if (!offscreen && SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0)
        Display::SetResolution(static_cast<float>(mode.w), static_cast<float>(mode.h));
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        why_ = std::string(gles_ ? "OpenGL ES 3.0 context: " : "OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    if (!offscreen) SetVsync(options.vsync); // without it the game loop paces itself
    fullscreen_ = options.fullscreen && !offscreen;
    // Needs the current context from above. Each of the two leaves its own message in why_.
    if (!MakePrograms() || !MakeShadowMap()) return false;

    // A core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes; the sky triangle uses this empty one.
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Room for one full draw's instances; DrawBatches supplies the contents. This buffer must
    // exist before the first Upload, because each mesh's vertex array refers to it, and it must
    // not be replaced by another name later.
    glBufferData(GL_ARRAY_BUFFER, kMaxInstancesPerDraw * kInstanceFloats * sizeof(float), nullptr, GL_STREAM_DRAW);
    // The staging copy on the CPU side, sized once so that filling it in DrawBatches allocates
    // nothing.
    instanceData_.resize(static_cast<std::size_t>(kMaxInstancesPerDraw) * kInstanceFloats);

    // Particles: centre and size, then colour, one per instance.
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    // glVertexAttribPointer stores the buffer bound at the time of the call, so the binding has to
    // come before the pointers.
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(0));
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    // The colour starts 16 bytes in, after the four floats of centre and size. Changing the fields
    // of ParticleInstance means changing these offsets too.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(1, 1);
    // Effects: position and colour per vertex.
    glGenVertexArrays(1, &effectVao_);
    glGenBuffers(1, &effectVbo_);
    glBindVertexArray(effectVao_);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo_);
    glEnableVertexAttribArray(0);
    // No divisor here, unlike the particles: each vertex brings its own position and colour. The
    // colour follows after three floats, at byte 12, so the fields of EffectVertex must keep that
    // order.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);

    // Multiplying by white changes nothing, so untextured materials can run through the same
    // shader with just their own colour.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter wants mipmaps, and a texture lacking them counts as incomplete
    // and does not sample properly. This one has a single level, so the filter must be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // A drawable size of 0 falls back to the size asked for. The call leaves fbo_ bound, which is
    // what the completeness check below looks at.
    ResizeTarget(dw > 0 ? dw : w, dh > 0 ? dh : h);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        why_ = "the frame buffer is incomplete";
        return false;
    }
    return true;
}

// Builds the programs as a chain in which each link is tried only if the one before succeeded. A
// failure therefore passes 0 down to effectProgram_, which is the only one that needs testing, and
// why_ still holds the first error.
bool GLRenderer::MakePrograms() {
    const char* prefix = shaderPrefix();
    litProgram_ = Link(prefix, kLitVertex, kLitFragment, why_);
    skyProgram_ = litProgram_ ? Link(prefix, kSkyVertex, kSkyFragment, why_) : 0;
    depthProgram_ = skyProgram_ ? Link(prefix, kDepthVertex, kDepthFragment, why_) : 0;
    particleProgram_ = depthProgram_ ? Link(prefix, kParticleVertex, kParticleFragment, why_) : 0;
    effectProgram_ = particleProgram_ ? Link(prefix, kEffectVertex, kEffectFragment, why_) : 0;
    if (!effectProgram_) return false;
    auto at = [](unsigned p, const char* name) { return glGetUniformLocation(p, name); };
    // These values fill the fields of lit_ by position, so their order must follow the order in
    // which the fields are declared; the same goes for the structs below. A uniform the driver
    // dropped gives -1, which glUniform calls ignore.
    lit_ = {at(litProgram_, "uViewProj"),   at(litProgram_, "uMainTex"),
            at(litProgram_, "uLightDir"),   at(litProgram_, "uLightColor"),    at(litProgram_, "uAmbient"),
            at(litProgram_, "uCameraPos"),  at(litProgram_, "uFogColor"),      at(litProgram_, "uFog"),
            at(litProgram_, "uPointCount"), at(litProgram_, "uPointPos"),      at(litProgram_, "uPointColor"),
            at(litProgram_, "uShadowMap"),  at(litProgram_, "uLightViewProj"), at(litProgram_, "uShadow"),
            at(litProgram_, "uRim"),        at(litProgram_, "uWaves")};
    sky_ = {at(skyProgram_, "uInvViewProj"), at(skyProgram_, "uCameraPos"), at(skyProgram_, "uTop"),
            at(skyProgram_, "uHorizon"),     at(skyProgram_, "uGround"),    at(skyProgram_, "uSunDir"),
            at(skyProgram_, "uSunColor"),    at(skyProgram_, "uClouds")};
    depth_ = {at(depthProgram_, "uLightViewProj")};
    particle_ = {at(particleProgram_, "uViewProj"),  at(particleProgram_, "uRight"), at(particleProgram_, "uUp"),
                 at(particleProgram_, "uCameraPos"), at(particleProgram_, "uFog"),   at(particleProgram_, "uFogColor")};
    effect_ = {at(effectProgram_, "uViewProj"), at(effectProgram_, "uCameraPos"), at(effectProgram_, "uFog"),
               at(effectProgram_, "uFogColor")};
    return true;
}

// Makes a depth texture and a framebuffer that has nothing else attached. DrawShadowMap writes it,
// and the lit shader reads it through texture unit 1.
bool GLRenderer::MakeShadowMap() {
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Compared in the sampler; linear filtering adds a 2x2 blend to each PCF tap.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without clamping, taps at the rim of the map would wrap round and read depth from the
    // opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a lookup return the result of a depth comparison instead of the depth itself, as
    // sampler2DShadow expects; without it the result is undefined. With LEQUAL a point counts as
    // lit when it is no farther from the light than the stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    const GLenum none = GL_NONE;
    // With no colour attachment, both draw and read buffers are set to none; desktop GL 3.3 may
    // otherwise call the framebuffer incomplete. glDrawBuffers is used because ES has no
    // glDrawBuffer.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) why_ = "the shadow map frame buffer is incomplete";
    return complete;
}

const char* GLRenderer::shaderPrefix() const { return gles_ ? kGlesPrefix : kDesktopPrefix; }

// Returns whether SDL accepted the setting. A driver without adaptive sync refuses -1, and the
// call then falls through to the plain interval of 1.
bool GLRenderer::SetVsync(bool on) {
    // ok_ is not set yet while Start is running, so having a context is enough to let its call
    // through.
    if (!ok_ && !context_) return false;
    // Adaptive sync first (late frames tear instead of halving the rate), then plain.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return true;
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

namespace {
// A framebuffer with a colour and a depth buffer of this size, made on first use; left bound.
void SizeFramebuffer(GLuint& fbo, GLuint& color, GLuint& depth, int width, int height) {
    // The names are made once and kept; a resize only gives the renderbuffers new storage, which
    // drops their old contents.
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    // This binding stays in place for the caller: Start checks completeness right after, and
    // BeginDraw binds its own target again.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
}
} // namespace

// Cheap enough to call each frame, since an unchanged size returns at once. A real change also
// tells the base renderer and the UI, which must agree with the frame's pixels.
void GLRenderer::ResizeTarget(int width, int height) {
    if (width == targetW_ && height == targetH_ && fbo_) return;
    targetW_ = width;
    targetH_ = height;
    SizeFramebuffer(fbo_, colorRb_, depthRb_, width, height);
    SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
    // The UI lays out and routes the pointer in the same pixels.
    Display::SetWindowSize(static_cast<float>(width), static_cast<float>(height));
}

// Unlike ResizeTarget it tells neither the base renderer nor the UI, because the overlay is still
// drawn at the full frame size.
void GLRenderer::ResizeSceneTarget(int width, int height) {
    if (width == sceneW_ && height == sceneH_ && sceneFbo_) return;
    sceneW_ = width;
    sceneH_ = height;
    SizeFramebuffer(sceneFbo_, sceneColorRb_, sceneDepthRb_, width, height);
}

// Returns the GPU copy of a mesh, making it on first use. The cache is keyed by address, and the
// serial tells whether the mesh there is still the one uploaded. Editing a mesh's arrays without
// changing its serial therefore has no effect on what is drawn.
const GLRenderer::GpuMesh& GLRenderer::Upload(const Mesh& mesh) {
    if (auto it = meshes_.find(&mesh); it != meshes_.end()) {
        if (it->second.serial == mesh.serial) return it->second;
        // Another mesh at a freed one's address (a level's batches after a reload).
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ebo);
        meshes_.erase(it);
    }
    GpuMesh g;
    g.serial = mesh.serial;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    // While this vertex array is bound it records the attribute pointers and the index buffer set
    // below, so drawing later needs just the one bind.
    glBindVertexArray(g.vao);
    const std::size_t n = mesh.positions.size();
    std::vector<float> interleaved;
    // Floats per vertex: 3 position, 3 normal, 2 uv and 4 colour, 48 bytes in all. The attribute
    // offsets below (0, 3, 6, 8 floats) follow from this layout.
    constexpr int kStride = 12;
    interleaved.reserve(n * kStride);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 p = mesh.positions[i];
        // Shorter or empty arrays are filled in per vertex: normal up, uv zero, colour white. The
        // position count alone decides how many vertices there are.
        const Vec3 nn = i < mesh.normals.size() ? mesh.normals[i] : kUp;
        const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0.0f);
        const Vec4 c = i < mesh.colors.size() ? mesh.colors[i] : Vec4(1.0f);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.x, c.y, c.z, c.w});
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
    // The shader's mat4 at location 3 takes up locations 3 to 6, so the vertex colour comes at 7.
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, kStride * sizeof(float), reinterpret_cast<void*>(8 * sizeof(float)));
    // The index buffer binding belongs to the vertex array, so it has to happen while g.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // Per instance from the shared instance buffer: the model matrix's four vec4 columns, then
    // the material's colour.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (int c = 0; c < 5; ++c) {
        // Columns 0 to 3 go to locations 3 to 6 at byte offsets 0, 16, 32 and 48; the fifth step
        // is the colour, at location 8 and byte 64. The divisor of 1 moves them on once per
        // instance.
        const GLuint location = static_cast<GLuint>(c < 4 ? 3 + c : 8);
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                              reinterpret_cast<void*>(static_cast<std::size_t>(c) * 4 * sizeof(float)));
        glVertexAttribDivisor(location, 1);
    }
    glBindVertexArray(0);
    // Kept so DrawBatches can refuse an index range that runs past the mesh.
    g.indexCount = static_cast<int>(mesh.indices.size());
    return meshes_.emplace(&mesh, g).first->second;
}

// Returns a texture for the path and remembers it. A failure is remembered too, as the white
// texture, so a missing image is reported once and not tried again on each batch.
unsigned GLRenderer::LoadTexture(const std::string& path) {
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    unsigned id = whiteTexture_; // the documented fallback: untextured
    // Files and generated images ("gen:stripes?...") alike; size limits are the loader's.
    TextureImage image;
    std::string why;
    if (!Textures::Load(path, image, &why)) {
        Log::Error(path + ": " + why + "; drawing untextured");
    } else {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Images are stored top row first; uv (0, 0) is the bottom-left.
        const auto row = static_cast<std::size_t>(image.width) * 4;
        std::vector<unsigned char> flipped(image.rgba.size());
        // Row 0 of the copy comes from the last row of the image: with a height of 4, rows 0, 1,
        // 2, 3 read rows 3, 2, 1, 0.
        for (int y = 0; y < image.height; ++y)
            std::memcpy(&flipped[static_cast<std::size_t>(y) * row],
                        &image.rgba[static_cast<std::size_t>(image.height - 1 - y) * row], row);
        // Four bytes per pixel keep each row a multiple of GL's default alignment of 4, so odd
        // widths need no unpack setting.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     flipped.data());
        // Needed by the mipmap filter set next; without the smaller levels the texture would be
        // incomplete.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    textures_.emplace(path, id);
    return id;
}

// Keyed by the material's address, with the path kept beside the id. A changed path, or a
// different material at an old address, shows up as a path mismatch and is looked up again. An id
// of 0 marks an entry just created.
unsigned GLRenderer::TextureFor(const Material& material) {
    if (material.mainTexture.empty()) return whiteTexture_;
    GpuTexture& t = materialTextures_[&material];
    // Once a batch, not once an object; only a changed path reaches the texture cache.
    if (t.id == 0 || t.path != material.mainTexture) t = {material.mainTexture, LoadTexture(material.mainTexture)};
    return t.id;
}

// Opens the frame: fits the targets to the window, picks the scene target and clears it.
// DrawCamera and BeginOverlay rely on scaled_ as set here, so this must run before them.
void GLRenderer::BeginDraw() {
    if (!ok_) return;
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // A size of 0 keeps the previous target instead of making an empty one.
    if (w > 0 && h > 0) ResizeTarget(w, h);
    const Vec2 scene = sceneSize();
    // Compared in whole pixels. When the sizes agree, the scene goes straight into the frame and
    // BeginOverlay has nothing to enlarge.
    scaled_ = static_cast<int>(scene.x) != targetW_ || static_cast<int>(scene.y) != targetH_;
    if (scaled_) ResizeSceneTarget(static_cast<int>(scene.x), static_cast<int>(scene.y));
    glBindFramebuffer(GL_FRAMEBUFFER, SceneTarget());
    if (scaled_) glViewport(0, 0, sceneW_, sceneH_);
    else glViewport(0, 0, targetW_, targetH_);
    // glClear obeys the scissor box, so one left on would keep old pixels outside it.
    glDisable(GL_SCISSOR_TEST);
    // The overlay leaves depth writes off, and a masked depth buffer ignores glClear.
    glDepthMask(GL_TRUE);
    const Color& c = activeSettings().skyHorizon; // where no camera draws
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Fills the shadow map with depth as seen from the light. On return the scene target is bound
// again, but the viewport, scissor, culling and program are still changed; DrawCamera sets those
// afresh afterwards.
void GLRenderer::DrawShadowMap(const ViewDraw& view) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    // A camera drawn earlier in the frame leaves its scissor box on, and that would clip both the
    // clear and the casters.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces: open meshes (planes) cast too; the slope offset keeps lit faces clean.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The first number scales with the surface's slope to the light, the second adds a constant
    // step. Both push the stored depth away from the light.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(depth_.lightViewProj, 1, GL_FALSE, glm::value_ptr(view.lightViewProj));
    // With `lit` false no material is looked at: no texture, no per-batch uniforms, and no sorting
    // out of blended batches.
    DrawBatches(view.casterItems, view.casterBatches, false, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, SceneTarget());
}

// Draws batches that share a mesh and index range as instances. For lit passes the lit program
// must be in use and time_ and the shadow fields set, since they are sent per batch; `blended`
// then selects which half of the batches to draw, so the same list is walked once for each half.
void GLRenderer::DrawBatches(const std::vector<DrawItem>& items, const std::vector<DrawBatch>& batches, bool lit,
                             bool blended) {
    for (const DrawBatch& b : batches) {
        if (lit && IsBlended(*b.material) != blended) continue;
        const GpuMesh& gpu = Upload(*b.mesh);
        // Batches without indices, or reaching past the end of the uploaded mesh, are skipped so
        // the GPU does not read beyond its index buffer.
        if (b.indexCount == 0 || b.firstIndex + b.indexCount > static_cast<std::uint32_t>(gpu.indexCount)) continue;
        if (lit) {
            glUniform2f(lit_.waves, b.material->waves, time_);
            // Sent per batch because receiveShadows differs between them; 0 in the first part
            // makes SunVisible answer fully lit.
            glUniform3f(lit_.shadow, b.receiveShadows ? shadowOn_ : 0.0f, shadowStrength_, shadowOffset_);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, TextureFor(*b.material));
        }
        glBindVertexArray(gpu.vao);
        // Upload may have left another array buffer bound, and the glBufferData calls below write
        // to whichever is bound.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // GL takes this as a byte offset into the bound index buffer, not as an address:
        // firstIndex 6 becomes 24.
        const auto* offset =
            reinterpret_cast<const void*>(static_cast<std::size_t>(b.firstIndex) * sizeof(std::uint32_t));
        // Splits a batch too large for the instance buffer. If the limit were 1000, 2500 items
        // would go out as 1000, 1000 and 500.
        for (std::size_t done = 0; done < b.count;) {
            const std::size_t n = std::min<std::size_t>(b.count - done, kMaxInstancesPerDraw);
            for (std::size_t i = 0; i < n; ++i) {
                const DrawItem& item = items[b.first + done + i];
                float* to = &instanceData_[i * kInstanceFloats];
                // glm stores matrices column by column, which is how the four attribute columns
                // set up in Upload read them. The colour follows in floats 16 to 19.
                std::memcpy(to, glm::value_ptr(item.model), 16 * sizeof(float));
                to[16] = item.color.r, to[17] = item.color.g, to[18] = item.color.b, to[19] = item.color.a;
            }
            // Orphan the buffer so the driver need not wait for the last draw still reading it.
            glBufferData(GL_ARRAY_BUFFER, kMaxInstancesPerDraw * kInstanceFloats * sizeof(float), nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * kInstanceFloats * sizeof(float)),
                            instanceData_.data());
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT, offset,
                                    static_cast<GLsizei>(n));
            ++stats_.drawCalls;
            done += n;
        }
    }
    glBindVertexArray(0);
}

// Draws one camera's view in a fixed order: shadow map, sky, opaque batches, blended batches,
// strips, particles. The solid passes come first so that the blended ones can be tested against
// their depth. It has no ok_ test of its own and relies on BeginDraw having set up the target.
void GLRenderer::DrawCamera(const Camera& camera, const ViewDraw& view) {
    Vec4 r = camera.pixelRect();
    if (scaled_) { // the camera's rect on the smaller target: the same share of it
        // With a 1920x1080 frame and a 960x540 scene, a right-half rect with x 960 and width 960
        // becomes x 480 and width 480.
        const float kx = static_cast<float>(sceneW_) / static_cast<float>(targetW_);
        const float ky = static_cast<float>(sceneH_) / static_cast<float>(targetH_);
        r = {std::round(r.x * kx), std::round(r.y * ky), std::round(r.z * kx), std::round(r.w * ky)};
    }
    const int x = static_cast<int>(r.x), y = static_cast<int>(r.y), w = static_cast<int>(r.z),
              h = static_cast<int>(r.w);
    // An empty rect leaves before the shadow pass, so such a camera costs no draws.
    if (w <= 0 || h <= 0) return;
    const RenderSettings& settings = activeSettings();
    // Before the viewport is set, because the shadow pass uses its own framebuffer and viewport.
    if (view.shadowed) DrawShadowMap(view);

    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDepthMask(GL_TRUE);
    // Limited to this camera's rect by the scissor. Each camera starts with fresh depth, so one
    // drawn later over the same area is not hidden by the depth of an earlier one.
    glClear(GL_DEPTH_BUFFER_BIT);

    const Mat4 viewProj = camera.viewProjectionMatrix();
    const Vec3 eye = camera.transform().position();

    // Sky first, behind everything.
    glDisable(GL_DEPTH_TEST);
    // The sky must leave the cleared depth alone, so anything drawn afterwards can cover it.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(sky_.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
    glUniform3f(sky_.cameraPos, eye.x, eye.y, eye.z);
    SetColor3(sky_.top, settings.skyTop);
    SetColor3(sky_.horizon, settings.skyHorizon);
    SetColor3(sky_.ground, settings.skyGround);
    // The first active directional light serves as the sun for both sky and surfaces; further ones
    // add nothing.
    const DirectionalLight* sun = nullptr;
    for (const DirectionalLight* l : scene_.directionalLights)
        if (l->isActiveAndEnabled()) {
            sun = l;
            break;
        }
    // Wrapped each hour because a float loses fine steps as it grows: near 100000 seconds its
    // steps are about 0.008, below 3600 at most about 0.00025. DrawBatches sends the same value to
    // the water.
    time_ = static_cast<float>(std::fmod(world_.clock().time, 3600.0));
    {
        Vec3 toSun = settings.sunDirection;
        // The setting wins when it is not zero, then the opposite of the light's own direction,
        // then a fixed one. The length test also keeps normalize from dividing by zero.
        if (glm::dot(toSun, toSun) < 1e-8f) toSun = sun ? -sun->transform().forward() : Vec3(0.3f, 0.6f, 0.7f);
        toSun = glm::normalize(toSun);
        glUniform3f(sky_.sunDir, toSun.x, toSun.y, toSun.z);
        // Without a light the sky still shows a warm sun, although surfaces get no sunlight then.
        const Color sunColor = sun ? sun->color : Color{1, 0.95f, 0.85f, 1};
        SetColor3(sky_.sunColor, sunColor);
        glUniform2f(sky_.clouds, settings.clouds, time_);
    }
    // The shader makes its three corners from gl_VertexID, so no buffer is needed.
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;

    // Undoes the sky's state: both the depth test and depth writes have to be back before solid
    // meshes are drawn.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind outward in a left-handed world; the view's z flip mirrors that on screen.
    glFrontFace(GL_CW);
    glUseProgram(litProgram_);
    glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(lit_.cameraPos, eye.x, eye.y, eye.z);
    SetColor3(lit_.ambient, settings.ambient);
    SetColor3(lit_.fogColor, settings.fogColor);
    glUniform3f(lit_.fog, settings.fogStart, settings.fogEnd, settings.fog ? 1.0f : 0.0f);
    glUniform1i(lit_.mainTex, 0);
    // The two samplers are of different types, and GL does not allow a draw in which such samplers
    // point at the same texture unit.
    glUniform1i(lit_.shadowMap, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // Back to unit 0, so that later texture binds do not push the shadow map out of unit 1.
    glActiveTexture(GL_TEXTURE0);
    glUniformMatrix4fv(lit_.lightViewProj, 1, GL_FALSE, glm::value_ptr(view.lightViewProj));
    // Held in members because DrawBatches sends them again for each batch. The offset is 1.5
    // shadow texels: a texel of 0.04 pushes the lookup out by 0.06.
    shadowOn_ = view.shadowed ? 1.0f : 0.0f;
    shadowStrength_ = settings.shadowStrength;
    shadowOffset_ = view.shadowTexel * 1.5f;

    const RenderScene& scene = scene_;
    glUniform4f(lit_.rim, settings.skyHorizon.r, settings.skyHorizon.g, settings.skyHorizon.b, settings.rimLight);
    if (sun) {
        const Vec3 d = glm::normalize(sun->transform().forward());
        glUniform3f(lit_.lightDir, d.x, d.y, d.z);
        SetColor3(lit_.lightColor, sun->color, sun->intensity);
    } else {
        // Any unit direction will do here, since the light's colour is black.
        glUniform3f(lit_.lightDir, 0, -1, 0);
        glUniform3f(lit_.lightColor, 0, 0, 0);
    }
    // Zero filled, so unused entries are harmless. The shader's arrays hold 4 lights, so
    // kMaxPointLights must not grow beyond that without changing the shader as well.
    float pointPos[kMaxPointLights * 4] = {};
    float pointColor[kMaxPointLights * 3] = {};
    int points = 0;
    for (const PointLight* l : scene.pointLights) {
        // The first active lights in the list are taken, whatever their distance from the camera;
        // the rest are left out.
        if (points == kMaxPointLights) break;
        if (!l->isActiveAndEnabled()) continue;
        const Vec3 p = l->transform().position();
        pointPos[points * 4 + 0] = p.x, pointPos[points * 4 + 1] = p.y, pointPos[points * 4 + 2] = p.z;
        pointPos[points * 4 + 3] = l->range;
        // Intensity is multiplied in here, so the shader gets one colour per light.
        pointColor[points * 3 + 0] = l->color.r * l->intensity, pointColor[points * 3 + 1] = l->color.g * l->intensity;
        pointColor[points * 3 + 2] = l->color.b * l->intensity;
        ++points;
    }
    glUniform1i(lit_.pointCount, points);
    glUniform4fv(lit_.pointPos, kMaxPointLights, pointPos);
    glUniform3fv(lit_.pointColor, kMaxPointLights, pointColor);
    hasBlended_ = false;
    // Found out beforehand so that a scene with nothing translucent skips the second walk over the
    // batches.
    for (const DrawBatch& b : view.batches) hasBlended_ = hasBlended_ || IsBlended(*b.material);

    DrawBatches(view.items, view.batches, true, false);
    // Translucent surfaces (water, glows) over the opaque scene, depth tested but not written.
    if (hasBlended_) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // Batches come in the order of the list, with no sorting by depth at this point.
        DrawBatches(view.items, view.batches, true, true);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // Strips wind either way depending on which side they are seen from, so culling would make
    // some of them vanish.
    glDisable(GL_CULL_FACE);

    // Blended effects over the opaque scene: depth tested, not written.
    if (!view.effectTriangles.empty() || !view.particles.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // Strips go before particles, so where they overlap the particles blend on top.
        DrawEffects(camera, view);
        DrawParticles(camera, view);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

// The first three arguments are uniform locations, not values. They belong to the program in use,
// so the caller must select it first.
void GLRenderer::SetFog(int cameraPos, int fog, int fogColor, const Camera& camera) {
    // The lit pass's fog, so blended strips and spots melt into the distance with the scene.
    const RenderSettings& settings = activeSettings();
    const Vec3 eye = camera.transform().position();
    glUniform3f(cameraPos, eye.x, eye.y, eye.z);
    glUniform3f(fog, settings.fogStart, settings.fogEnd, settings.fog ? 1.0f : 0.0f);
    SetColor3(fogColor, settings.fogColor);
}

// Sends the view's triangles to the GPU as they are, already in world space, and draws them in one
// call. The caller has set blending and depth state.
void GLRenderer::DrawEffects(const Camera& camera, const ViewDraw& view) {
    if (view.effectTriangles.empty()) return;
    const std::size_t bytes = view.effectTriangles.size() * sizeof(EffectVertex);
    glUseProgram(effectProgram_);
    const Mat4 viewProj = camera.viewProjectionMatrix();
    glUniformMatrix4fv(effect_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    SetFog(effect_.cameraPos, effect_.fog, effect_.fogColor, camera);
    glBindVertexArray(effectVao_);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo_);
    // Grown, never shrunk, so a steady scene allocates nothing on the GPU side either.
    if (bytes > effectCapacity_) effectCapacity_ = std::max(bytes, effectCapacity_ * 2);
    // Allocated at full capacity with no data, which lets the driver hand over fresh memory while
    // an earlier draw still reads the old.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), view.effectTriangles.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(view.effectTriangles.size()));
    ++stats_.drawCalls;
    glBindVertexArray(0);
}

// Draws the particles as instances of one four-corner quad in a single call, under the blend state
// set by DrawCamera.
void GLRenderer::DrawParticles(const Camera& camera, const ViewDraw& view) {
    if (view.particles.empty()) return;
    const std::size_t bytes = view.particles.size() * sizeof(ParticleInstance);
    glUseProgram(particleProgram_);
    const Mat4 viewProj = camera.viewProjectionMatrix();
    glUniformMatrix4fv(particle_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    // Unit length, so that a particle's size comes from its own data alone.
    const Vec3 right = glm::normalize(camera.transform().right()), up = glm::normalize(camera.transform().up());
    glUniform3f(particle_.right, right.x, right.y, right.z);
    glUniform3f(particle_.up, up.x, up.y, up.z);
    SetFog(particle_.cameraPos, particle_.fog, particle_.fogColor, camera);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // At least doubles, so slow growth does not reallocate each frame: from 1000 bytes, needing
    // 1200 gives 2000, and needing 5000 gives 5000.
    if (bytes > particleCapacity_) particleCapacity_ = std::max(bytes, particleCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), view.particles.data());
    // Vertex ids 0 to 3 give the corners (-1,-1), (1,-1), (-1,1) and (1,1), which is the order a
    // strip needs for two triangles.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(view.particles.size()));
    ++stats_.drawCalls;
    glBindVertexArray(0);
}

// Ends the scene part of the frame. Whatever the scene was drawn into, the full-size framebuffer
// is bound afterwards, with blending on and depth off for flat drawing.
void GLRenderer::BeginOverlay() {
    if (!ok_) return;
    glDisable(GL_SCISSOR_TEST); // a blit is clipped by it
    if (scaled_) { // the scene up to the whole frame, smoothed; the overlays then draw sharp over it
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
        glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, targetW_, targetH_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    // Binds both the read and the draw side, which the blit had set apart.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, targetW_, targetH_);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Copies the finished frame to the window and swaps. Sizes are equal, so NEAREST copies pixel for
// pixel.
void GLRenderer::EndDraw() {
    if (!ok_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, targetW_, targetH_, 0, 0, targetW_, targetH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // fbo_ still holds the picture after the swap, when the window's own back buffer is no longer
    // defined; ReadPixels can therefore be called afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    SDL_GL_SwapWindow(window_);
}

// Reads back the frame as tightly packed RGBA with the bottom row first, as GL delivers it. On
// false the arguments are left untouched.
bool GLRenderer::ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height) {
    if (!ok_ || targetW_ <= 0 || targetH_ <= 0) return false;
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    rgba.resize(static_cast<std::size_t>(targetW_) * static_cast<std::size_t>(targetH_) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, targetW_, targetH_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    width = targetW_;
    height = targetH_;
    return true;
}

// fullscreen_ changes only when SDL accepts the switch, so the toggle in OnEvent stays in step
// with the window. The new size is picked up by the next BeginDraw.
void GLRenderer::SetFullscreen(bool on) {
    if (!window_ || SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen_ = on;
}

void GLRenderer::OnEvent(const SDL_Event& e) {
    // Repeats are ignored, or holding F11 down would flip the window back and forth.
    if (e.type != SDL_KEYDOWN || e.key.repeat) return;
    const SDL_Scancode key = e.key.keysym.scancode;
    const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
    // Enter counts only together with Alt, leaving the plain key to the game.
    if (key == SDL_SCANCODE_F11 || (alt && (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER)))
        SetFullscreen(!fullscreen_);
    else if (key == SDL_SCANCODE_F12)
        RequestScreenshot();
}

bool WindowOptions::DefaultGles() {
#ifdef TRIFORM_GLES
    bool gles = true;
#else
    bool gles = false;
#endif
    // The environment overrides the build's choice: "0" asks for desktop GL, any other text for
    // ES, and an empty value changes nothing.
    if (const char* env = std::getenv("TRIFORM_GLES"); env && *env) gles = std::strcmp(env, "0") != 0;
    return gles;
}

// Always returns a renderer: if GL is not wanted or does not start, a NullRenderer takes its
// place. A failed GLRenderer is destroyed at the end of the inner block, before the substitute is
// made.
std::unique_ptr<Renderer> MakeRenderer(World& world, bool wantGl, const WindowOptions& options) {
    std::unique_ptr<Renderer> r;
    if (wantGl) {
        auto gl = std::make_unique<GLRenderer>(world, options);
        if (gl->ok())
            r = std::move(gl);
        else
            Log::Warning("cannot start drawing (" + gl->why() + "); running without a picture");
    }
    if (!r) r = std::make_unique<NullRenderer>(world);
    // The world gets a plain pointer while the returned unique_ptr owns the object, so the caller
    // must keep it alive as long as the world may use it.
    world.AddSystem(r.get());
    return r;
}

} // namespace engine
