/*
 * Reads optional size overrides from JSON and sorts the screen into a class by its height-to-width
 * ratio. The class then selects how the design size is fitted to the frame. The sizes can be read
 * at any time, but the class needs the director's render view.
 */
#include "app/StartupConfig.h"

#include <cmath>

#include <rapidjson/document.h>

#include "eng/Director.h"
#include "eng/FileUtils.h"

void StartupConfig::initStartupConfig() {
    initStartupConfigFromText(eng::FileUtils::instance()->readText("startupConfig.json"));
}

void StartupConfig::initStartupConfigFromText(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return;
    // Members are independent: a file with only designResolutionSize_w = 1080 gives 1080 x 1280.
    auto read = [&doc](const char* key, float& out) {
        auto it = doc.FindMember(key);
        if (it == doc.MemberEnd() || !it->value.IsNumber()) return;
        const double value = it->value.GetDouble();
        // A size the render view cannot use is ignored.
        if (std::isfinite(value) && value > 0 && value <= 16384) out = static_cast<float>(value);
    };
    read("designResolutionSize_w", _designSize.width);
    read("designResolutionSize_h", _designSize.height);
    read("frameSize_w", _frameSize.width);
    read("frameSize_h", _frameSize.height);
}

void StartupConfig::initResolutionType() {
    const eng::RenderView* view = eng::Director::instance()->getRenderView();
    if (view) initResolutionType(view->getFrameSize());
}

void StartupConfig::initResolutionType(const eng::Size& frame) {
    // Written as a negation so that NaN is rejected along with zero and negative widths, before
    // the division.
    if (!(frame.width > 0)) return;
    const float ratio = frame.height / frame.width;
    // Tested from the largest ratio down, so the first match wins: 1280/720 is about 1.78 and
    // gives kTall, 2400/1080 is about 2.22 and gives kLong. Below 1.3 the current type is kept.
    if (ratio >= 2.0f) _resolutionType = kLong;
    else if (ratio >= 1.7f) _resolutionType = kTall;
    else if (ratio >= 1.6f) _resolutionType = kNarrow;
    else if (ratio >= 1.3f) _resolutionType = kSquare;
}

eng::FitPolicy StartupConfig::fitPolicyOf(int type) {
    switch (type) {
    case kNarrow:
    case kSquare: return eng::FitPolicy::FixedHeight;
    case kTall:
    case kLong:
    case kWide: return eng::FitPolicy::FixedWidth;
    default: return eng::FitPolicy::None;
    }
}
