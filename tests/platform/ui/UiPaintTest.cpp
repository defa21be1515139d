// The UI drawn over an offscreen frame: fills, tints, text, group alpha, order. A machine with no
// usable GL skips the pixel tests; Mesa's llvmpipe is enough.
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "TestWorld.h"
#include "UiProbe.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenNote.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiPainter.h"
#include "platform/ui/UiSystem.h"

using namespace engine;

namespace {

using Rgb = std::array<int, 3>;

// An element placed by its lower-left corner in canvas units (= pixels: the canvas has no scaler).
std::string Box(const char* name, int x, int y, int w, int h, const std::string& components,
                const std::string& children = "") {
    // Builds the JSON by joining strings. With anchors and pivot all at 0, the position is the
    // lower-left corner measured from the parent's lower-left, so nested boxes add up. The
    // components come as a comma-separated list without brackets, and the name goes in unescaped.
    std::string s = std::string(R"({"name": ")") + name + R"(", "components": [{"type": "RectTransform",
        "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" +
                    std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" + std::to_string(w) + ", " +
                    std::to_string(h) + "]}";
    // The comma is written only when something follows, since the RectTransform may be the last
    // entry.
    if (!components.empty()) s += ", " + components;
    s += "]";
    if (!children.empty()) s += R"(, "children": [)" + children + "]";
    return s + "}";
}

std::string Scene(const std::string& elements, const std::string& moreCanvases = "") {
    // The black Back covers the whole 160 x 120 frame first, so what Lit counts comes from the
    // test's own elements. Those follow it as later siblings and draw over it. Text in
    // moreCanvases lands after a closed object and must therefore begin with its own comma.
    return R"({"scene": "U", "objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas"}], "children": [)" +
           Box("Back", 0, 0, 160, 120, R"({"type": "Image", "color": [0, 0, 0, 1]})") +
           (elements.empty() ? "" : ", " + elements) + "]}" + moreCanvases + "]}";
}

// SetUp makes the renderer and then the painter that attaches to it. Draw loads a scene and leaves
// the frame in rgba, and Pixel and Lit read from there, so they mean something only after a Draw
// or a ReadPixels.
class UiPaintTest : public ::testing::Test {
protected:
    // Asked from SetUp and not from a constructor, so the derived fixture's answer is the one that
    // counts.
    virtual bool UseGles() const { return false; }
    void SetUp() override {
        RegisterRenderTypes();
        uitest::RegisterForTests();
        WindowOptions options;
        options.width = 160;
        options.height = 120;
        options.offscreen = true;
        options.gles = UseGles();
        gl = std::make_unique<GLRenderer>(w.world, options);
        // Skipping returns from SetUp and leaves out the test body, but TearDown still runs. It
        // then resets a painter that was never made, which does nothing.
        if (!gl->ok()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << gl->why();
        // The world is handed a plain pointer; the fixture stays the renderer's owner.
        w.world.AddSystem(gl.get());
        painter = std::make_unique<UiPainter>(w.world);
        ASSERT_TRUE(painter->Attach(*gl));
    }
    void TearDown() override {
        painter.reset(); // its GL objects go while the context lives
        gl.reset();
        Display::Reset();
    }
    // Some tests call this in a loop and count pixels over the whole frame, so a load has to
    // replace the scene before it. A failed ASSERT in here ends Draw, not the test that called it.
    void Draw(const std::string& scene) {
        ASSERT_TRUE(w.Load(scene));
        w.Step(2);
        ASSERT_TRUE(gl->ReadPixels(rgba, width, height));
    }
    // Row 0 is the bottom one, so y runs up as it does in canvas units. There are four bytes to a
    // pixel and alpha is dropped: at width 160, pixel (10, 2) starts at byte (2 * 160 + 10) * 4 =
    // 1320.
    Rgb Pixel(int x, int y) const {
        const std::size_t at =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
    // Channels are compared one by one, so a large error in one is not averaged away by the other
    // two. The tolerance leaves room for rounding in blending.
    static bool Near(const Rgb& got, const Rgb& want, int tolerance = 6) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > tolerance) return false;
        return true;
    }
    static std::string Str(const Rgb& c) {
        return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
    }
    // Pixels in [x0, x1) x [y0, y1) that are not black.
    int Lit(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = Pixel(x, y);
                // The sum has to pass 60 so that faint edge pixels stay out of the count. Pure red
                // at a quarter alpha, about 64, still counts, while (20, 20, 20) does not.
                if (c[0] + c[1] + c[2] > 60) ++n;
            }
        return n;
    }

    // Members are destroyed in reverse order, so the world, declared first, outlives the renderer
    // and painter that were built on it.
    TestWorld w;
    std::unique_ptr<GLRenderer> gl;
    std::unique_ptr<UiPainter> painter;
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
};

// The same fixture with another kind of context: SetUp asks UseGles while filling in the window
// options, so nothing else has to change.
class UiPaintGlesTest : public UiPaintTest {
protected:
    bool UseGles() const override { return true; }
};

TEST_F(UiPaintGlesTest, AnEsContextDrawsTheUiToo) {
    // Checked first, because a desktop context would draw the same pixels and the test would prove
    // nothing about ES.
    ASSERT_TRUE(gl->gles());
    Draw(Scene(Box("Red", 40, 30, 80, 60, R"({"type": "Image", "color": [1, 0, 0, 1]})")));
    EXPECT_TRUE(Near(Pixel(80, 60), {255, 0, 0})) << Str(Pixel(80, 60));
    EXPECT_TRUE(Near(Pixel(10, 10), {0, 0, 0})) << Str(Pixel(10, 10));
}

TEST_F(UiPaintTest, LinearFillsCoverTheirShareFromTheirOrigin) {
    struct Case {
        const char* method;
        int origin;
        // A point in the filled part and one in the empty part of the 100 x 40 rect at (30, 40).
        int inX, inY, outX, outY;
    };
    // The bar spans x 30..130 and y 40..80, with its middle at (80, 60). The points sit halfway
    // into each half, well away from the cut, and the two origins of a method swap the same pair
    // of points.
    const Case cases[] = {
        {"Horizontal", 0, 55, 60, 105, 60}, // left half
        {"Horizontal", 1, 105, 60, 55, 60}, // right half
        {"Vertical", 0, 80, 45, 80, 75},    // bottom half
        {"Vertical", 1, 80, 75, 80, 45},    // top half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " origin " + std::to_string(c.origin));
        Draw(Scene(Box("Bar", 30, 40, 100, 40,
                       std::string(R"({"type": "Image", "color": [1, 0, 0, 1], "fillMethod": ")") + c.method +
                           R"(", "fillAmount": 0.5, "fillOrigin": )" + std::to_string(c.origin) + "}")));
        EXPECT_TRUE(Near(Pixel(c.inX, c.inY), {255, 0, 0})) << Str(Pixel(c.inX, c.inY));
        EXPECT_TRUE(Near(Pixel(c.outX, c.outY), {0, 0, 0})) << Str(Pixel(c.outX, c.outY));
        // Half of the 4000 pixels, give or take an edge.
        EXPECT_NEAR(Lit(0, 0, 160, 120), 2000, 60);
    }
}

TEST_F(UiPaintTest, RadialQuarterCoversTheQuadrantAfterItsOrigin) {
    // Origin at the bottom, clockwise: the quarter from six to nine o'clock, the lower left.
    Draw(Scene(Box("Pie", 40, 20, 80, 80,
                   R"({"type": "Image", "color": [1, 1, 1, 1], "fillMethod": "Radial360", "fillAmount": 0.25})")));
    // The pie's centre is (80, 60), which splits its box into four 40 x 40 quadrants. The limits
    // leave room for soft pixels along the two straight cuts. The scene gives neither origin nor
    // direction, so the defaults are under test too.
    const int lowerLeft = Lit(40, 20, 80, 60), lowerRight = Lit(80, 20, 120, 60);
    const int upperLeft = Lit(40, 60, 80, 100), upperRight = Lit(80, 60, 120, 100);
    EXPECT_GT(lowerLeft, 1500) << "of 1600";
    EXPECT_LT(lowerRight + upperLeft + upperRight, 100);
}

TEST_F(UiPaintTest, ButtonTintsItsImageByState) {
    // This piece stops in the middle of the object; "true" or "false" and then the colours
    // complete it. The two buttons differ in that one value, and their images are white, so the
    // tint arrives on screen unchanged.
    const std::string button = R"({"type": "Image", "color": [1, 1, 1, 1]}, {"type": "Button", "interactable": )";
    const std::string colours = R"(, "normalColor": [1, 0, 0, 1], "disabledColor": [0.2, 0.4, 1, 1]})";
    Draw(Scene(Box("On", 10, 10, 60, 40, button + "true" + colours) + ", " +
               Box("Off", 90, 10, 60, 40, button + "false" + colours)));
    EXPECT_TRUE(Near(Pixel(40, 30), {255, 0, 0})) << Str(Pixel(40, 30));
    // 0.2, 0.4 and 1 times 255 give 51, 102 and 255.
    EXPECT_TRUE(Near(Pixel(120, 30), {51, 102, 255})) << Str(Pixel(120, 30));
}

TEST_F(UiPaintTest, TextDrawsInItsColourInsideItsRectOnly) {
    Draw(Scene(Box(
        "Label", 20, 40, 120, 40,
        R"({"type": "Text", "text": "Hello", "fontSize": 22, "alignment": "MiddleCenter", "color": [0, 1, 0, 1]})")));
    const int inside = Lit(20, 40, 140, 80);
    // Guards the next check, which a label that drew nothing would pass.
    EXPECT_GT(inside, 80);
    EXPECT_EQ(Lit(0, 0, 160, 120) - inside, 0) << "text pixels outside the label's rect";
    // Glyph edges are blended with the black behind them, so many text pixels are darker than the
    // text colour. The greenest pixel stands for a fully covered one.
    Rgb brightest{0, 0, 0};
    for (int y = 40; y < 80; ++y)
        for (int x = 20; x < 140; ++x)
            if (Pixel(x, y)[1] > brightest[1]) brightest = Pixel(x, y);
    EXPECT_TRUE(Near(brightest, {0, 255, 0}, 10)) << Str(brightest);
}

TEST_F(UiPaintTest, GroupAlphaMultipliesDownAndZeroHides) {
    const std::string red = R"({"type": "Image", "color": [1, 0, 0, 1]})";
    Draw(Scene(
        Box("Hidden", 0, 0, 80, 120, R"({"type": "CanvasGroup", "alpha": 0})", Box("Child", 10, 10, 40, 40, red)) +
        ", " +
        Box("Half", 80, 0, 80, 120, R"({"type": "CanvasGroup", "alpha": 0.5})",
            Box("Inner", 0, 0, 80, 120, R"({"type": "CanvasGroup", "alpha": 0.5})",
                Box("Child", 10, 10, 40, 40, red)))));
    EXPECT_TRUE(Near(Pixel(30, 30), {0, 0, 0})) << Str(Pixel(30, 30));
    // Children lay out in their parent's rect: Half's child sits at (90, 10).
    EXPECT_TRUE(Near(Pixel(100, 20), {64, 0, 0}, 8)) << Str(Pixel(100, 20));
}

TEST_F(UiPaintTest, HierarchyOrderSortingOrderAndInactiveObjects) {
    // Starts with a comma so it could follow another object; here it goes first, and substr(2)
    // takes the comma and space off again.
    const std::string top =
        R"(, {"name": "Top", "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 5}],
        "children": [)" +
        Box("Blue", 100, 60, 40, 40, R"({"type": "Image", "color": [0, 0, 1, 1]})") + "]}";
    // The Top canvas comes first in the file but sorts above; Green is a later sibling of Red.
    const std::string scene =
        R"({"scene": "U", "objects": [)" + top.substr(2) + R"(, {"name": "Canvas",
        "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [)" +
        Box("Red", 20, 20, 120, 80, R"({"type": "Image", "color": [1, 0, 0, 1]})") + ", " +
        Box("Green", 60, 20, 40, 40, R"({"type": "Image", "color": [0, 1, 0, 1]})") + ", " +
        R"({"name": "Off", "active": false, "components": [{"type": "RectTransform", "anchorMin": [0, 0],
            "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image", "color": [1, 1, 1, 1]}]})" +
        "]}]}";
    Draw(scene);
    // This point lies in both Red and Green, so it shows sibling order. The next lies in Red and
    // Blue and shows sorting order. The third lies in Red alone, and would be white if the
    // inactive full-size Off were drawn.
    EXPECT_TRUE(Near(Pixel(70, 30), {0, 255, 0})) << Str(Pixel(70, 30));
    EXPECT_TRUE(Near(Pixel(120, 80), {0, 0, 255})) << Str(Pixel(120, 80));
    EXPECT_TRUE(Near(Pixel(30, 80), {255, 0, 0})) << Str(Pixel(30, 80));
    EXPECT_GT(painter->stats().drawCalls, 0);
}

TEST_F(UiPaintTest, ACanvasShownLaterDrawsOnTopWhereThePointerReachesIt) {
    // Both at sorting order 0: the one enabled last is on top, for drawing as for routing, whatever
    // the file order.
    auto canvas = [](const char* name, bool active, const char* colour) {
        return std::string(R"({"name": ")") + name + R"(", "active": )" + (active ? "true" : "false") +
               R"(, "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [)" +
               Box("Face", 40, 30, 80, 60, std::string(R"({"type": "Image", "color": )") + colour + "}") + "]}";
    };
    // Popup is listed first and starts inactive, so neither file order nor load order can put it
    // on top later.
    Draw(R"({"scene": "U", "objects": [)" + canvas("Popup", false, "[0, 0, 1, 1]") + ", " +
         canvas("Main", true, "[1, 0, 0, 1]") + "]}");
    EXPECT_TRUE(Near(Pixel(80, 60), {255, 0, 0})) << Str(Pixel(80, 60));
    SceneObject* popup = nullptr; // Find sees active objects only
    // The true makes the search include inactive objects.
    for (Canvas* c : w.world.FindObjectsOfType<Canvas>(true))
        if (c->gameObject().name() == "Popup") popup = &c->gameObject();
    ASSERT_NE(popup, nullptr);
    popup->SetActive(true);
    // The change needs steps before the pixels are read again. Calling Draw would reload the scene
    // and lose it.
    w.Step(2);
    ASSERT_TRUE(gl->ReadPixels(rgba, width, height));
    EXPECT_TRUE(Near(Pixel(80, 60), {0, 0, 255})) << Str(Pixel(80, 60));
    // Asks the pointer routing at the very pixel just read, so drawing and routing cannot disagree
    // here about which canvas is on top.
    const SceneObject* hit = UiSystem::Find(w.world)->Raycast({80, 60});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Path(), "Popup/Face");
}

TEST_F(UiPaintTest, SlicedPanelKeepsRoundCornersAndFillsItsMiddle) {
    Draw(Scene(
        Box("Panel", 20, 20, 120, 80, R"({"type": "Image", "sprite": "gen:panel?r=12", "color": [1, 1, 1, 1]})")));
    // With radius 12 the corner's arc is centred at (32, 32). The middle of this pixel is about
    // 14.8 away, so it lies outside, and the wider tolerance allows for a soft edge. The last
    // point is on the same row but halfway along, where the edge must be solid.
    EXPECT_TRUE(Near(Pixel(21, 21), {0, 0, 0}, 40)) << "rounded corner: " << Str(Pixel(21, 21));
    EXPECT_TRUE(Near(Pixel(80, 60), {255, 255, 255})) << Str(Pixel(80, 60));
    EXPECT_TRUE(Near(Pixel(80, 21), {255, 255, 255})) << "straight edge: " << Str(Pixel(80, 21));
}

TEST_F(UiPaintTest, ATinyAtlasThatFillsMidFrameDrawsTheSameFrame) {
    // Labels and panels enough to fill a 64-pixel atlas several times over: it is cleared, the
    // frame laid out again, and what still does not fit takes textures of its own.
    std::string elements;
    for (int i = 0; i < 24; ++i) {
        // Six columns 26 apart and four rows 30 apart fit into 160 x 120 with a one-pixel gap
        // between panels. The labels run from A0 to A23, so no two have the same text to share.
        const int x = (i % 6) * 26, y = (i / 6) * 30;
        if (!elements.empty()) elements += ", ";
        elements +=
            Box("P", x, y, 25, 29, R"({"type": "Image", "sprite": "gen:panel?r=6", "color": [0.2, 0.3, 0.9, 1]})",
                Box("L", 0, 4, 25, 20,
                    std::string(R"({"type": "Text", "fontSize": 13, "alignment": "MiddleCenter",
                            "color": [1, 1, 0, 1], "text": "A)") +
                        std::to_string(i) + "\"}"));
    }
    Draw(Scene(elements));
    // Has to be a copy, because the second ReadPixels writes into the same rgba.
    const std::vector<unsigned char> reference = rgba;
    const int callsWithRoom = painter->stats().drawCalls;
    // The scene is kept and just the painter is replaced, so the two frames can differ only
    // through the size of the atlas.
    painter = std::make_unique<UiPainter>(w.world, 64);
    ASSERT_TRUE(painter->Attach(*gl));
    // Exactly one step, so that the stats below describe the frame in which the atlas ran full. A
    // second step would report on a later frame.
    w.Step(); // its first frame: the one that fills up part way through
    ASSERT_TRUE(gl->ReadPixels(rgba, width, height));
    int differing = 0;
    // Compares the whole buffer byte by byte, alpha included, and allows 3 for rounding.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        if (std::abs(rgba[i] - reference[i]) > 3) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(callsWithRoom, 1); // everything shares the atlas when it has room
    // Textures outside the atlas cannot share its draw call. The single reset shows that the
    // painter clears once and then falls back, instead of clearing again whenever something does
    // not fit.
    EXPECT_GT(painter->stats().drawCalls, 1);
    EXPECT_EQ(painter->stats().atlasResets, 1);
}

TEST_F(UiPaintTest, WorldSpaceCanvasIsSeenThroughTheCamera) {
    // The camera stands at the origin looking along +z, so -5 puts the board behind it. Projecting
    // without regard to the sign of the depth would show it there as well.
    for (float z : {5.0f, -5.0f}) {
        SCOPED_TRACE(z);
        const std::string world = R"(, {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 60}]},
            {"name": "Board", "position": [0, 0, )" +
                                  std::to_string(z) + R"(], "components": [
                {"type": "RectTransform", "sizeDelta": [2, 2]}, {"type": "Canvas", "renderMode": "WorldSpace"}],
             "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image", "color": [1, 0, 0, 1]}]}]})";
        Draw(Scene("", world));
        // 2 units at 5 in front under a 60 degree lens: about 35% of the height, round the middle.
        EXPECT_TRUE(Near(Pixel(80, 60), z > 0 ? Rgb{255, 0, 0} : Rgb{0, 0, 0})) << Str(Pixel(80, 60));
        // The board reaches about 21 pixels from the middle, up to roughly y = 81, so this point
        // must stay black in both cases.
        EXPECT_TRUE(Near(Pixel(80, 95), {0, 0, 0})) << Str(Pixel(80, 95));
        if (z > 0) {
            // The view is 2 * 5 * tan(30) = 5.77 units high at that distance, so 2 units take 2 /
            // 5.77 * 120, about 41.6 pixels.
            EXPECT_NEAR(Lit(0, 0, 160, 120), 41 * 41, 200);
        }
    }
}

TEST_F(UiPaintTest, CameraFacingBarsTurnToTheCameraAndStackWithoutOverlap) {
    // Two bars turned edge-on to the camera, one just behind the other: facing the camera both
    // show, the later one lifted clear of the first. Without faceCamera neither shows.
    for (bool face : {true, false}) {
        SCOPED_TRACE(face);
        // The quarter turn about y shows the camera the thin side of the bar. It is visible only
        // if the canvas is turned back, which makes faceCamera the one thing that decides.
        auto bar = [&](const char* name, const char* pos, const char* color) {
            return std::string(R"(, {"name": ")") + name + R"(", "position": )" + pos + R"(, "rotation": [0, 90, 0],
                "components": [{"type": "RectTransform", "sizeDelta": [2, 0.4]},
                               {"type": "Canvas", "renderMode": "WorldSpace", "faceCamera": )" +
                   (face ? "true" : "false") + R"(}],
                "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                    "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image", "color": )" + color + "}]}]}";
        };
        // At these depths a bar is about 8 pixels tall, but Green's centre is just 2 pixels above
        // Red's. Left where they are, the two would share rows, so the test needs the lift.
        Draw(Scene("", R"(, {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 60}]})" +
                           bar("Red", "[0, 0, 5]", "[1, 0, 0, 1]") + bar("Green", "[0, 0.1, 5.3]", "[0, 1, 0, 1]")));
        // Counts rows and not pixels, because two bars stacked clear of each other have no row in
        // common.
        int redRows = 0, greenRows = 0, bothRows = 0;
        for (int y = 0; y < height; ++y) {
            bool red = false, green = false;
            for (int x = 0; x < width; ++x) {
                const Rgb c = Pixel(x, y);
                // The strict limits leave out blended edge pixels, which could otherwise put a row
                // in both counts.
                red = red || (c[0] > 200 && c[1] < 60);
                green = green || (c[1] > 200 && c[0] < 60);
            }
            redRows += red;
            greenRows += green;
            bothRows += red && green;
        }
        if (face) {
            EXPECT_GT(redRows, 4);
            EXPECT_GT(greenRows, 4);
            EXPECT_EQ(bothRows, 0) << "the bars overlap";
        } else {
            // The sum is zero only when neither bar left a row, so one check covers the two.
            EXPECT_EQ(redRows + greenRows, 0) << "edge-on bars show";
        }
    }
}

// A camera-facing bar closer than 1.5 m to the lens is left out (it would fill the view); from
// there on it shows, however near.
TEST_F(UiPaintTest, ACameraFacingBarAtTheLensIsLeftOut) {
    struct Case { const char* pos; bool shown; };
    // The second case lies off the axis at a distance of sqrt(0.36 + 0.36 + 1.21), about 1.39, and
    // is still within the view, so its absence comes from the limit and not from the frame's edge.
    for (const Case& c : {Case{"[0, 0, 1.2]", false}, Case{"[0.6, 0.6, 1.1]", false}, Case{"[0, 0, 1.6]", true},
                          Case{"[0, 0, 6]", true}}) {
        SCOPED_TRACE(c.pos);
        Draw(Scene("", std::string(R"(, {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 60}]},
            {"name": "Bar", "position": )") + c.pos + R"(, "components": [{"type": "RectTransform", "sizeDelta": [0.4, 0.1]},
                {"type": "Canvas", "renderMode": "WorldSpace", "faceCamera": true}],
             "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image", "color": [1, 0, 0, 1]}]}]})"));
        // Compares shown or not shown, and prints the pixel count on failure because the two
        // booleans would say little.
        EXPECT_EQ(Lit(0, 0, 160, 120) > 0, c.shown) << Lit(0, 0, 160, 120);
    }
}

// Nearer than 4 m a camera-facing bar keeps the size it shows at 4 m; farther it shrinks with
// distance as the world does.
TEST_F(UiPaintTest, ACameraFacingBarNearTheLensKeepsItsSizeAtFourMetres) {
    // Gives the number of lit pixels with the bar at a position. Size is compared by area, so an
    // error in scale shows up squared.
    auto lit = [&](const char* pos) {
        Draw(Scene("", std::string(R"(, {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 60}]},
            {"name": "Bar", "position": )") + pos + R"(, "components": [{"type": "RectTransform", "sizeDelta": [1.6, 0.4]},
                {"type": "Canvas", "renderMode": "WorldSpace", "faceCamera": true}],
             "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image", "color": [1, 0, 0, 1]}]}]})"));
        return Lit(0, 0, 160, 120);
    };
    const int atFour = lit("[0, 0, 4]");
    // A bar that drew nothing would make the comparisons below zero against zero. The expected
    // area is about 42 x 10 pixels, well over 200.
    ASSERT_GT(atFour, 200);
    for (const char* near : {"[0, 0, 1.6]", "[0, 0, 2.5]", "[0, 0, 3.5]"}) {
        SCOPED_TRACE(near);
        // Without the limit the bar at 1.6 would be 4 / 1.6 = 2.5 times as large each way, over
        // six times the area, far beyond 15 percent.
        EXPECT_NEAR(lit(near), atFour, atFour * 0.15);
    }
    EXPECT_NEAR(lit("[0, 0, 8]"), atFour * 0.25, atFour * 0.06) << "twice as far, a quarter of the area";
}

TEST(UiPaintFrame, TextAlignmentPlacesTheLabelInItsRect) {
    uitest::RegisterForTests();
    struct Case {
        const char* alignment;
        float fx, fy; // where the label's box sits in the rect's free space: 0 left/bottom .. 1 right/top
    };
    const Case cases[] = {{"UpperLeft", 0, 1}, {"UpperRight", 1, 1},     {"MiddleCenter", 0.5f, 0.5f},
                          {"LowerLeft", 0, 0}, {"LowerCenter", 0.5f, 0}, {"MiddleRight", 1, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        // A new world per case, so the painter finds one label and its vertices start at 0.
        TestWorld w;
        ASSERT_TRUE(
            w.Load(R"({"scene": "U", "objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
            {"type": "Canvas"}], "children": [)" +
                   Box("T", 100, 100, 400, 200,
                       std::string(R"({"type": "Text", "text": "Go", "fontSize": 30, "wrap": false, "alignment": ")") +
                           c.alignment + "\"}") +
                   "]}]}"));
        // No Attach is called: the painter builds its vertices without a GL context, and Paint is
        // given the screen size directly.
        UiPainter painter(w.world);
        w.Step();
        painter.Paint({1920, 1080});
        // One label is one quad of two triangles, six vertices. The corners are then taken by
        // position in the list, which ties the test to the quad's vertex order.
        ASSERT_EQ(painter.vertices().size(), 6u);
        const UiVertex& lo = painter.vertices()[0]; // lower left
        const UiVertex& hi = painter.vertices()[2]; // upper right
        const float w0 = hi.x - lo.x, h0 = hi.y - lo.y;
        // A label as wide as the rect would leave no free space, and the alignments could not be
        // told apart.
        ASSERT_GT(w0, 10);
        ASSERT_LT(w0, 400);
        // The free space is the rect less the label, and fx says how much of it lies to the left.
        // A label 40 wide would start at 100 + 360 * 0.5 = 280 when centred and at 460 when
        // right-aligned.
        EXPECT_NEAR(lo.x, 100 + (400 - w0) * c.fx, 0.5f);
        EXPECT_NEAR(lo.y, 100 + (200 - h0) * c.fy, 0.5f);
    }
}

// Without GL the painter still builds its geometry, so the tint's fade is read off the vertices.
TEST(UiPaintFrame, ButtonTintFadesOverItsDurationInRealTime) {
    uitest::RegisterForTests();
    // A step of 0.025 s makes the fade of 0.1 s exactly four steps long, which gives round
    // fractions to check.
    TestWorld w(0.025f);
    ASSERT_TRUE(w.Load(R"({"scene": "U", "objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas"}], "children": [)" +
                       Box("B", 0, 0, 100, 100, R"({"type": "Image"}, {"type": "Button", "normalColor": [1, 1, 1, 1],
                           "disabledColor": [0, 0, 0, 1], "fadeDuration": 0.1})") +
                       "]}]}"));
    UiPainter painter(w.world);
    // Uses at, so an empty vertex list throws instead of reading past the end. The cast makes a
    // failure print a number.
    auto red = [&] { return static_cast<int>(painter.vertices().at(0).r); };
    w.Step();
    painter.Paint({1920, 1080});
    EXPECT_EQ(red(), 255); // first seen: no fade in
    w.world.Find("Canvas/B")->GetComponent<Button>()->interactable = false;
    w.world.clock().timeScale = 0; // paused menus fade all the same
    w.Step();
    painter.Paint({1920, 1080});
    // From 255 towards 0, a quarter of the way leaves 191.25, and the next step, halfway, leaves
    // 127.5.
    EXPECT_NEAR(red(), 191, 2); // a quarter of the way after 0.025 s
    w.Step();
    painter.Paint({1920, 1080});
    EXPECT_NEAR(red(), 128, 2);
    // Two steps would finish the fade; the third goes past its end and shows that the colour stays
    // at black instead of running on.
    for (int i = 0; i < 3; ++i) {
        w.Step();
        painter.Paint({1920, 1080});
    }
    EXPECT_EQ(red(), 0);
}

// Without GL the painter still lays out and renders labels, so caching is checked headless.
TEST(UiPaintFrame, SteadyFramesRenderNoTextAndAChangeRendersOnce) {
    uitest::RegisterForTests();
    TestWorld w;
    ASSERT_TRUE(w.Load(R"({"scene": "U", "objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas"}, {"type": "CanvasScaler"}], "children": [)" +
                       Box("Label", 20, 40, 120, 40, R"({"type": "Text", "text": "Score 1", "fontSize": 22})") +
                       "]}]}"));
    UiPainter painter(w.world);
    w.Step();
    painter.Paint({1920, 1080});
    // The counter covers one Paint and starts again with the next, which is why the later checks
    // expect 1 and not a running total.
    EXPECT_EQ(painter.stats().textRenders, 1);
    // Painted again with no step and no change, so the label has to come from the cache.
    painter.Paint({1920, 1080});
    EXPECT_EQ(painter.stats().textRenders, 0);
    Text* text = w.world.Find("Canvas/Label")->GetComponent<Text>();
    text->color = {1, 0, 0, 1}; // colour is applied when drawn
    painter.Paint({1920, 1080});
    EXPECT_EQ(painter.stats().textRenders, 0);
    text->SetText("Score 2");
    painter.Paint({1920, 1080});
    EXPECT_EQ(painter.stats().textRenders, 1);
    // Size 22 becomes 44 pixels at scale 2, so the text is unchanged but the cached rendering no
    // longer fits it.
    painter.Paint({3840, 2160}); // the scaler doubles the pixel size
    EXPECT_EQ(painter.stats().textRenders, 1);
}

} // namespace

// The screen note goes over every canvas, top centre on a plate, for its time only.
TEST(UiPaint, TheScreenNoteShowsOverTheCanvasesForItsTime) {
    uitest::RegisterForTests();
    TestWorld w;
    ASSERT_TRUE(w.Load(R"({"scene": "U", "objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas"}], "children": [)" +
                       Box("B", 0, 0, 100, 100, R"({"type": "Image"})") + "]}]}"));
    UiPainter painter(w.world);
    // The note is set through static calls and belongs to no world, so one left by another test
    // would spoil the count taken next.
    ScreenNote::Clear();
    painter.Paint({1280, 720});
    const std::size_t plain = painter.vertices().size();
    ASSERT_GT(plain, 0u);

    // Long enough that the note cannot run out before the next Paint.
    ScreenNote::Show("Recording saved", 60);
    painter.Paint({1280, 720});
    // Two quads of six vertices. They are appended after the canvas's own, so they draw over it,
    // and the first six from plain on are the plate measured below.
    ASSERT_EQ(painter.vertices().size(), plain + 12) << "a plate and a label";
    float left = 1e9f, right = -1e9f, bottom = 1e9f;
    for (std::size_t i = plain; i < plain + 6; ++i) {
        left = std::min(left, painter.vertices()[i].x);
        right = std::max(right, painter.vertices()[i].x);
        bottom = std::min(bottom, painter.vertices()[i].y);
    }
    EXPECT_GT(bottom, 600.0f) << "at the top of the screen";
    EXPECT_NEAR((left + right) * 0.5f, 640.0f, 1.0f) << "centred";

    // Replaces a note that still had most of its time left, so the count falls back only if the
    // new duration of zero takes over at once.
    ScreenNote::Show("gone at once", 0);
    painter.Paint({1280, 720});
    EXPECT_EQ(painter.vertices().size(), plain);
    // Leaves no note behind for tests that run later in the same process.
    ScreenNote::Clear();
}
