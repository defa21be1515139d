/*
 * Renders text through SDL_ttf into white bitmaps and keeps one for each owner. The constructor
 * opens the fonts; Get limits the request, compares it with what the owner's label was rendered
 * from and calls Render only on a difference. Render raises the label's revision, which lets a
 * holder of a copy tell that the bitmap is new. Without a regular font there is no fallback for
 * it, and a label that needs it stays empty.
 */
#include "platform/ui/TextCache.h"

#include <SDL2/SDL_ttf.h>
#include <algorithm>
#include <cstring>

#include "platform/services/Log.h"

namespace engine {
namespace {

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Cut at a character boundary, never inside a UTF-8 sequence.
std::string_view Cut(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text;
    // Steps back while the first byte left out is a continuation byte. For "abc" plus a two-byte
    // character and a max of 4, byte 4 is a continuation and byte 3 a lead byte, so "abc" remains.
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

} // namespace

TextCache::TextCache() {
    // Counted: every cache starts it and shuts it down once, so two caches never pull the library
    // from under each other.
    if (TTF_Init() != 0) {
        Log::Error(std::string("text: cannot start SDL_ttf (") + TTF_GetError() + "); text is not drawn");
        return;
    }
    ttfStarted_ = true;
    regular_ = TTF_OpenFont(kRegularFont, 32);
    if (!regular_) {
        Log::Error(std::string("text: cannot open ") + kRegularFont + " (" + TTF_GetError() + "); text is not drawn");
        // ttfStarted_ is already set here, so the destructor still balances the successful
        // TTF_Init.
        return;
    }
    bold_ = TTF_OpenFont(kBoldFont, 32);
    if (!bold_)
        Log::Warning(std::string("text: cannot open ") + kBoldFont + " (" + TTF_GetError() +
                     "); bold text drawn regular");
}

TextCache::~TextCache() {
    labels_.clear();
    // Fonts must be closed while the library is still running, so this comes before TTF_Quit.
    if (bold_) TTF_CloseFont(bold_);
    if (regular_) TTF_CloseFont(regular_);
    if (ttfStarted_) TTF_Quit();
}

TextLabel& TextCache::Get(const void* owner, std::string_view text, int pixelSize, int wrapWidth, bool bold, int align,
                          long long frame) {
    // Limits are applied before the comparison because the label stores the limited values.
    // Otherwise a size of 600, stored as 512, would differ on each call and be rendered every
    // time.
    text = Cut(text, kMaxTextBytes);
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    wrapWidth = std::clamp(wrapWidth, 0, kMaxLabelSide);
    align = std::clamp(align, 0, 2);
    // Creates the label on first use. The returned reference survives later insertions into the
    // map, but not the label's removal by Prune.
    TextLabel& label = labels_[owner];
    label.lastUsed = frame;
    const bool same = label.revision != 0 && label.pixelSize == pixelSize && label.wrapWidth == wrapWidth &&
                      label.bold == bold && label.align == align && label.text == text;
    if (same) return label;
    label.text.assign(text);
    label.pixelSize = pixelSize;
    label.wrapWidth = wrapWidth;
    label.bold = bold;
    label.align = align;
    Render(label);
    return label;
}

void TextCache::Render(TextLabel& label) {
    ++renders_;
    // Raised even when nothing gets drawn, so a failed or empty render counts as done and is not
    // tried again until the request changes.
    ++label.revision;
    label.width = label.height = 0;
    label.rgba.clear();
    TTF_Font* font = label.bold && bold_ ? bold_ : regular_;
    if (!font || label.text.empty()) return;
    // The fonts are shared by all labels, so size and alignment are set anew before each render.
    TTF_SetFontSize(font, label.pixelSize);
    TTF_SetFontWrappedAlign(font, label.align == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                  : label.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                     : TTF_WRAPPED_ALIGN_LEFT);
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered =
        TTF_RenderUTF8_Blended_Wrapped(font, label.text.c_str(), white, static_cast<Uint32>(label.wrapWidth));
    if (!rendered) return; // only blank text (nothing to draw) gets here in practice
    SDL_Surface* s = rendered;
    // The copy loop reads alpha from the top eight bits of each pixel, which holds only in this
    // format.
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888)
        s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    if (s) {
        label.width = std::min(s->w, kMaxLabelSide);
        label.height = std::min(s->h, kMaxLabelSide);
        // Every byte starts at 255, so the colour is already white and the loop writes only each
        // fourth byte: a pixel of 0x80FFFFFF stores 128 as its alpha.
        label.rgba.assign(static_cast<std::size_t>(label.width) * static_cast<std::size_t>(label.height) * 4, 255);
        SDL_LockSurface(s);
        for (int y = 0; y < label.height; ++y) {
            // Rows are found by pitch, as a surface row may be padded beyond its visible pixels.
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                static_cast<std::size_t>(y) * static_cast<std::size_t>(s->pitch));
            std::uint8_t* out = &label.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(label.width) * 4];
            for (int x = 0; x < label.width; ++x) out[x * 4 + 3] = static_cast<std::uint8_t>(row[x] >> 24);
        }
        SDL_UnlockSurface(s);
        if (s != rendered) SDL_FreeSurface(s);
    }
    SDL_FreeSurface(rendered);
}

} // namespace engine
