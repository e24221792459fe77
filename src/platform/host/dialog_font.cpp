// The dialog font, which both hosts measure dialogs with and the sdl host
// draws its chrome in.
#include "platform/host/dialog_font.h"

#include <fontconfig/fontconfig.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "platform/host/host_windows.h"

namespace rd::host {

namespace {

// The dialog font "MS Shell Dlg" is a sans-serif face; fontconfig picks the
// machine's (Liberation Sans on Debian, metric-compatible with Arial).
const std::string& FontPath() {
    static const std::string path = [] {
        std::string found;
        if (!FcInit())
            return found;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans"));
        if (!pattern)
            return found;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                found = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return found;
    }();
    return path;
}

} // namespace

float DialogFontPixels() {
    return std::round(13.0f * ChromeScale());
}

ImFont* AddDialogFont(ImFontAtlas* atlas) {
    const std::string& path = FontPath();
    ImFont* font = nullptr;
    if (!path.empty())
        font = atlas->AddFontFromFileTTF(path.c_str(), DialogFontPixels());
    if (!font) {
        ImFontConfig config;
        config.SizePixels = DialogFontPixels();
        font = atlas->AddFontDefault(&config);
    }
    return font;
}

SIZE DialogBaseUnits() {
    // As the platform measures them: the average width of the 52 letters,
    // rounded, and the font's height.
    static const SIZE units = [] {
        ImFontAtlas atlas;
        ImFont* font = AddDialogFont(&atlas);
        atlas.Build();
        const ImVec2 s =
            font->CalcTextSizeA(DialogFontPixels(), FLT_MAX, 0.0f,
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const LONG cx = (static_cast<LONG>(s.x) / 26 + 1) / 2;
        return SIZE{cx > 0 ? cx : 6, static_cast<LONG>(DialogFontPixels())};
    }();
    return units;
}

} // namespace rd::host
