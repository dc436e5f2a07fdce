/*
 * Reads sprite sheets from property lists and keeps their frames by name, with one reference held
 * on each frame. The file overloads settle where the texture comes from and meet in load, which
 * reads the sheet and passes its dictionary on; makeFrame then checks each entry against the
 * texture. Two maps work together: _frames holds a frame and the sheet it came from, _sheets lists
 * the names a sheet added. A sheet listed there is not read again, and removing it leaves alone
 * any name that has since been taken over.
 */
#include "eng/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/PropertyList.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {

namespace {

// Offsets and source sizes beyond this are not from any real sheet.
constexpr float kMaxSheetCoordinate = 16384.0f;

// Returns the pointer by reference, so instance() can fill it while resetForTests() can look at it
// without creating a cache.
SpriteFrameCache*& cacheSlot() {
    static SpriteFrameCache* cache = nullptr;
    return cache;
}

// A strict reader of the sheet's "{a,b}" and "{{a,b},{c,d}}" texts; spaces are allowed anywhere.
class BraceText {
public:
    // Keeps a reference, not a copy, so the text must outlive the reader; the parsers below hold
    // it in a local string for that reason.
    explicit BraceText(const std::string& text) : _s(text) {}

    // Stops at the first mismatch, so a may already be written when this returns false.
    bool pair(float& a, float& b) {
        return take('{') && number(a) && take(',') && number(b) && take('}');
    }
    bool end() {
        skipSpace();
        return _pos == _s.size();
    }
    bool take(char c) {
        skipSpace();
        if (_pos >= _s.size() || _s[_pos] != c) return false;
        ++_pos;
        return true;
    }

private:
    void skipSpace() {
        while (_pos < _s.size() && (_s[_pos] == ' ' || _s[_pos] == '\t')) ++_pos;
    }
    bool number(float& out) {
        skipSpace();
        std::size_t start = _pos;
        // strchr also matches the terminator of its own list, so a zero byte in the text is ruled
        // out first. At most 32 characters are taken; in a longer run the next one is neither a
        // comma nor a brace, and the pair fails.
        while (_pos < _s.size() && _pos - start < 32 && _s[_pos] != '\0' && std::strchr("0123456789+-.eE", _s[_pos])) {
            ++_pos;
        }
        if (_pos == start) return false;
        std::string digits = _s.substr(start, _pos - start);
        char* endp = nullptr;
        double v = std::strtod(digits.c_str(), &endp);
        // The scan above checks characters, not grammar: "1-2" gets through it, but strtod stops
        // at the minus and the leftover refuses it. "1e999" becomes infinity and is refused too.
        if (!endp || *endp != '\0' || !std::isfinite(v) || std::fabs(v) > kMaxSheetCoordinate) return false;
        out = static_cast<float>(v);
        return true;
    }

    const std::string& _s;
    std::size_t _pos = 0;
};

bool parsePoint(const Value& v, Vec2& out) {
    if (v.getType() != Value::Type::String) return false;
    std::string s = v.asString();
    BraceText t(s);
    // The end check refuses trailing text such as "{1,2}x".
    return t.pair(out.x, out.y) && t.end();
}

bool parseSize(const Value& v, Size& out) {
    // Read into a local first, so out is untouched when the text is bad or a side is negative.
    Vec2 p;
    if (!parsePoint(v, p) || p.x < 0 || p.y < 0) return false;
    out = Size(p.x, p.y);
    return true;
}

bool parseRect(const Value& v, Rect& out) {
    if (v.getType() != Value::Type::String) return false;
    std::string s = v.asString();
    BraceText t(s);
    Vec2 o, sz;
    // Takes "{{2,3},{40,50}}" as origin 2,3 and size 40 by 50; out is written after the last brace
    // has matched.
    if (!(t.take('{') && t.pair(o.x, o.y) && t.take(',') && t.pair(sz.x, sz.y) && t.take('}') && t.end())) return false;
    out = Rect(o.x, o.y, sz.x, sz.y);
    return true;
}

// Null means the key is absent, which lets makeFrame apply a default there and still refuse a
// present value of the wrong type. The pointer leads into the map and lives no longer than the
// entry.
const Value* field(const ValueMap& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

// Null with the reason set when the entry cannot describe a frame of this texture.
SpriteFrame* makeFrame(const Value& entry, Texture2D* texture, const char*& why) {
    if (entry.getType() != Value::Type::Map) {
        why = "not a dictionary";
        return nullptr;
    }
    const ValueMap& m = entry.asValueMap();
    Rect rect;
    const Value* frameText = field(m, "frame");
    // The one key an entry must have. A width or height of zero passes, a negative one does not.
    if (!frameText || !parseRect(*frameText, rect) || rect.origin.x < 0 || rect.origin.y < 0 || rect.size.width < 0 ||
        rect.size.height < 0) {
        why = "bad frame";
        return nullptr;
    }
    bool rotated = false;
    if (const Value* r = field(m, "rotated")) {
        // Absent means upright, but a present flag must be a real boolean; the text "true" is
        // refused.
        if (r->getType() != Value::Type::Bool) {
            why = "bad rotated";
            return nullptr;
        }
        rotated = r->asBool();
    }
    // A rotated frame lies on its side in the texture.
    const float usedW = rotated ? rect.size.height : rect.size.width;
    const float usedH = rotated ? rect.size.width : rect.size.height;
    // Take a frame 30 wide and 50 high at x 100 in a texture 140 wide. Upright it ends at 130 and
    // fits; rotated it covers 50 across, ends at 150 and is refused.
    if (rect.origin.x + usedW > static_cast<float>(texture->getPixelsWide()) ||
        rect.origin.y + usedH > static_cast<float>(texture->getPixelsHigh())) {
        why = "frame outside the texture";
        return nullptr;
    }
    Vec2 offset;
    if (const Value* o = field(m, "offset")) {
        if (!parsePoint(*o, offset)) {
            why = "bad offset";
            return nullptr;
        }
    }
    // Without a sourceSize the frame's own size stands in, with its sides unswapped even when the
    // frame is rotated.
    Size source = rect.size;
    if (const Value* s = field(m, "sourceSize")) {
        if (!parseSize(*s, source)) {
            why = "bad sourceSize";
            return nullptr;
        }
    }
    SpriteFrame* frame = SpriteFrame::create(texture, rect, rotated, offset, source);
    if (!frame) why = "not made";
    return frame;
}


// Keeps the slash, so a file name can be appended directly: "ui/hero.plist" gives "ui/", and a
// bare name gives an empty string.
std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withPngExtension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "v1.2/hero" becomes "v1.2/hero.png", while
    // "ui/hero.plist" becomes "ui/hero.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".png";
    return path.substr(0, dot) + ".png";
}

} // namespace

SpriteFrameCache* SpriteFrameCache::instance() {
    SpriteFrameCache*& cache = cacheSlot();
    if (!cache) cache = new SpriteFrameCache();
    return cache;
}

void SpriteFrameCache::resetForTests() {
    // Empties the cache but keeps the object, so pointers already taken from instance() stay
    // valid.
    if (cacheSlot()) cacheSlot()->removeSpriteFrames();
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

// The resolved path is the key, so different spellings that resolve to one file share one record.
// An empty result is treated as a missing sheet.
std::string SpriteFrameCache::sheetKey(const std::string& sheet) const {
    return FileUtils::instance()->fullPath(sheet);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet) { return load(sheet, nullptr); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet, const std::string& textureFile) {
    // A sheet already loaded skips the texture lookup, so no image is decoded for a call that
    // changes nothing.
    if (textureFile.empty() || isSpriteFramesWithFileLoaded(sheet)) return load(sheet, nullptr);
    Texture2D* texture = Director::instance()->getTextureCache()->addImage(textureFile);
    if (!texture) {
        logAt(LogLevel::Warning, kLogTag, "sprite sheet not loaded: %s (texture %s)", sheet.c_str(),
              textureFile.c_str());
        return false;
    }
    return load(sheet, texture);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet, Texture2D* texture) {
    // Null has to stop here, because load takes a null texture as a request to find one from the
    // sheet itself.
    if (!texture) {
        logAt(LogLevel::Warning, kLogTag, "sprite sheet not loaded: %s (null texture)", sheet.c_str());
        return false;
    }
    return load(sheet, texture);
}

bool SpriteFrameCache::load(const std::string& sheet, Texture2D* texture) {
    const std::string key = sheetKey(sheet);
    if (key.empty()) {
        logAt(LogLevel::Warning, kLogTag, "sprite sheet not loaded: %s (missing)", sheet.c_str());
        return false;
    }
    // Already loaded counts as success, and a texture passed in with the repeated call is ignored.
    if (_sheets.count(key)) return true;

    Value root = PropertyList::read(key);
    if (root.getType() != Value::Type::Map) {
        logAt(LogLevel::Warning, kLogTag, "sprite sheet not loaded: %s (not a property list of frames)", sheet.c_str());
        return false;
    }
    const ValueMap& dict = root.asValueMap();
    if (!texture) {
        std::string textureName;
        auto meta = dict.find("metadata");
        // Metadata or a texture name of the wrong type is treated as absent and leads to the
        // default image name below.
        if (meta != dict.end() && meta->second.getType() == Value::Type::Map) {
            auto name = meta->second.asValueMap().find("textureFileName");
            if (name != meta->second.asValueMap().end() && name->second.getType() == Value::Type::String) {
                textureName = name->second.asString();
            }
        }
        std::string texturePath;
        if (textureName.empty()) {
            // With no name given, the image is looked for beside the sheet under the same base
            // name.
            texturePath = withPngExtension(key);
        } else if (FileUtils::isSafeRelativePath(textureName)) {
            // The name is relative to the sheet's folder, not to the search paths.
            texturePath = folderOf(key) + textureName;
        } else {
            logAt(LogLevel::Warning, kLogTag, "sprite sheet not loaded: %s (unsafe texture name)", sheet.c_str());
            return false;
        }
        texture = Director::instance()->getTextureCache()->addImage(texturePath);
        if (!texture) {
            logAt(LogLevel::Warning, kLogTag, "sprite sheet not loaded: %s (texture %s)", sheet.c_str(),
                  texturePath.c_str());
            return false;
        }
    }
    if (!addSpriteFramesWithDictionary(dict, texture, key)) {
        logAt(LogLevel::Warning, kLogTag, "sprite sheet not loaded: %s (no frames)", sheet.c_str());
        return false;
    }
    return true;
}

// Bad entries are logged and skipped one by one, so true means a "frames" dictionary was found,
// not that it yielded a frame. The sheet argument is the key from load, or empty for frames that
// belong to no file.
bool SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                                     const std::string& sheet) {
    if (!texture) return false;
    auto framesIt = dictionary.find("frames");
    if (framesIt == dictionary.end() || framesIt->second.getType() != Value::Type::Map) return false;
    const ValueMap& frames = framesIt->second.asValueMap();
    const char* sheetName = sheet.empty() ? "(dictionary)" : sheet.c_str();
    if (frames.size() > kMaxFrames) {
        logAt(LogLevel::Warning, kLogTag, "sprite sheet %s: %zu frames, only the first %zu kept", sheetName,
              frames.size(), kMaxFrames);
    }
    std::vector<std::string> added;
    std::size_t taken = 0;
    for (const auto& kv : frames) {
        // Skipped entries use up the limit as well, so it bounds the work done and not just the
        // frames kept.
        if (taken++ >= kMaxFrames) break;
        const char* why = nullptr;
        // An empty name leaves why null, which the log below turns into "no name".
        SpriteFrame* frame = kv.first.empty() ? nullptr : makeFrame(kv.second, texture, why);
        if (!frame) {
            logAt(LogLevel::Warning, kLogTag, "sprite sheet %s: frame \"%s\" skipped (%s)", sheetName,
                  kv.first.c_str(), why ? why : "no name");
            continue;
        }
        addSpriteFrame(frame, kv.first);
        // Has to follow addSpriteFrame, which clears the owner; the other way round the frame
        // would not be removed with its sheet.
        _frames[kv.first].sheet = sheet;
        added.push_back(kv.first);
    }
    if (!sheet.empty()) {
        // The record is made even when no entry was usable, so the sheet still counts as loaded.
        // Names are appended, which keeps those from an earlier call with the same sheet.
        std::vector<std::string>& names = _sheets[sheet];
        names.insert(names.end(), added.begin(), added.end());
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& sheet) const {
    std::string key = sheetKey(sheet);
    return !key.empty() && _sheets.count(key) != 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    // Retained before the old frame is released, so adding the same frame again under its name
    // cannot drop its last reference in between.
    frame->retain();
    frame->setName(name);
    Entry& e = _frames[name];
    SpriteFrame* old = e.frame;
    e.frame = frame;
    // A frame added by hand belongs to no sheet, even when it replaces one that did; removing that
    // sheet later then passes it by.
    e.sheet.clear();
    if (old) old->release();
}

// The pointer is borrowed: a caller that keeps it past a removal needs its own reference.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = _frames.find(name);
    return it == _frames.end() ? nullptr : it->second.frame;
}

void SpriteFrameCache::removeSpriteFrames() {
    std::map<std::string, Entry> old;
    // Both maps are emptied before the first release, so code run by a frame's destruction finds
    // an empty cache and not a half-cleared one.
    old.swap(_frames);
    _sheets.clear();
    for (auto& kv : old) kv.second.frame->release();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& sheet) {
    auto it = _sheets.find(sheetKey(sheet));
    if (it == _sheets.end()) return;
    // The key is copied and the names are moved out because the erase below destroys both.
    const std::string key = it->first;
    std::vector<std::string> names = std::move(it->second);
    _sheets.erase(it);
    for (const std::string& name : names) {
        auto f = _frames.find(name);
        // The list may be out of date. If sheets A and B both define "hero" and B was loaded last,
        // removing A finds B as the owner and leaves the frame in place.
        if (f == _frames.end() || f->second.sheet != key) continue;
        SpriteFrame* frame = f->second.frame;
        _frames.erase(f);
        frame->release();
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = _frames.find(name);
    if (it == _frames.end()) return;
    SpriteFrame* frame = it->second.frame;
    _frames.erase(it);
    frame->release();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = _frames.begin(); it != _frames.end();) {
        // A count of one is the cache's own reference, so nobody else holds the frame.
        if (it->second.frame->referenceCount() == 1) {
            SpriteFrame* frame = it->second.frame;
            it = _frames.erase(it);
            frame->release();
        } else {
            ++it;
        }
    }
}

} // namespace eng
