#pragma once
// Text labels rendered by SDL2_ttf (DejaVu Sans, regular and bold) into white RGBA bitmaps, one
// per owner (a Text component). A label is rendered again only when its text, pixel size, wrap
// width, face or alignment changes; the colour is applied when drawn, so changing it costs
// nothing. Steady frames allocate nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/UiAtlas.h"

struct _TTF_Font;

namespace engine {

struct TextLabel {
    // What it was rendered from.
    std::string text;
    int pixelSize = 0;
    int wrapWidth = 0; // pixels; 0 breaks only at newlines
    bool bold = false;
    int align = 0; // lines within the block: 0 left, 1 centre, 2 right
    // The bitmap: white, coverage in alpha, top row first. Empty for empty text.
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    unsigned revision = 0; // bumped on every render
    long long lastUsed = 0;
    // The drawer's GPU copy of it: in the shared atlas, or a texture of its own when too big.
    AtlasPlace place;
    unsigned texture = 0;
    unsigned uploadedRevision = 0;
};

class TextCache {
public:
    static constexpr std::size_t kMaxTextBytes = 16 << 10; // longer text is cut (at a character)
    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 512;
    static constexpr int kMaxLabelSide = 4096; // bigger bitmaps are cropped

    TextCache();
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // False when the fonts could not be opened (logged once); labels then stay empty.
    bool ready() const { return regular_ != nullptr; }
    // The owner's label, rendered again only if something it depends on changed.
    TextLabel& Get(const void* owner, std::string_view text, int pixelSize, int wrapWidth, bool bold, int align,
                   long long frame);
    // Drops labels not used since `before`; onDrop sees each one first (to free its texture).
    template <class F> void Prune(long long before, F onDrop) {
        for (auto it = labels_.begin(); it != labels_.end();) {
            if (it->second.lastUsed < before) {
                onDrop(it->second);
                it = labels_.erase(it);
            } else {
                ++it;
            }
        }
    }
    template <class F> void ForEach(F f) {
        for (auto& [owner, label] : labels_) f(label);
    }
    std::size_t size() const { return labels_.size(); }
    // Labels rendered so far (tests: a steady frame renders none).
    long long renders() const { return renders_; }

private:
    void Render(TextLabel& label);

    _TTF_Font* regular_ = nullptr;
    _TTF_Font* bold_ = nullptr;
    bool ttfStarted_ = false;
    std::unordered_map<const void*, TextLabel> labels_;
    long long renders_ = 0;
};

} // namespace engine
