/*
 * Builds a skeleton description in memory and serialises it as JSON, along with a matching atlas
 * and a one-colour PNG page. The adding methods append to member lists, and nothing is written
 * until toJson walks those lists in insertion order. Optional members are left out when they hold
 * their default or are empty, so the defaults used here have to agree with those of the reader.
 * makeAtlas derives the regions from the attachments' sizes alone, and writeFiles ties the pieces
 * together: atlas first, then a page of the atlas's size, then the three files under one base
 * name.
 */
#include "datapack/SkeletonWriter.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "eng/FileUtils.h"
#include "eng/Image.h"

namespace datapack {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Takes a C string, so a name passed through c_str() ends at its first zero byte; str passes an
// explicit length for values instead.
void key(Writer& w, const char* name) { w.Key(name); }

void str(Writer& w, const char* name, const std::string& value) {
    w.Key(name);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void num(Writer& w, const char* name, float value) {
    w.Key(name);
    w.Double(static_cast<double>(value));
}

// Writes the member only when it differs from the runtime's default.
void numIf(Writer& w, const char* name, float value, float fallback) {
    // The comparison is exact, with no tolerance: a scale of 1.0001 is still written, and so is a
    // scale of 0, because its fallback is 1.
    if (value != fallback) num(w, name, value);
}

// Empty stands for "not set", so a reader cannot tell an empty string from a missing member.
void strIf(Writer& w, const char* name, const std::string& value) {
    if (!value.empty()) str(w, name, value);
}

// Expects the key's object to be open already and leaves it open, so that the caller can add
// "values" and close it. A key that is not stepped gets no "curve" member at all.
void keyHead(Writer& w, float time, bool stepped) {
    num(w, "time", time);
    if (stepped) str(w, "curve", "stepped");
}

// A timeline without keys writes nothing, not even its name. Keys go out in stored order without
// sorting, so they need to be added in the order the reader expects.
void numberKeys(Writer& w, const char* name, const std::vector<SkeletonWriter::Key>& keys) {
    if (keys.empty()) return;
    key(w, name);
    w.StartArray();
    for (const auto& k : keys) {
        w.StartObject();
        keyHead(w, k.time, k.stepped);
        key(w, "values");
        w.StartArray();
        for (float v : k.values) w.Double(static_cast<double>(v));
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
}

// Like numberKeys, but "values" holds exactly one element per key. With emptyIsNull an empty text
// becomes a JSON null, which keeps "no attachment" apart from a name; without it the empty string
// is written as it is.
void textKeys(Writer& w, const char* name, const std::vector<SkeletonWriter::TextKey>& keys, bool emptyIsNull) {
    if (keys.empty()) return;
    key(w, name);
    w.StartArray();
    for (const auto& k : keys) {
        w.StartObject();
        keyHead(w, k.time, k.stepped);
        key(w, "values");
        w.StartArray();
        if (emptyIsNull && k.text.empty()) w.Null();
        else w.String(k.text.c_str(), static_cast<rapidjson::SizeType>(k.text.size()));
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
}

void floats(Writer& w, const char* name, const std::vector<float>& values) {
    if (values.empty()) return;
    key(w, name);
    w.StartArray();
    for (float v : values) w.Double(static_cast<double>(v));
    w.EndArray();
}

} // namespace

// Neither the parent's existence nor the name's uniqueness is checked. Bones are written in the
// order of these calls, and an empty parent leaves the "parent" member out. Returning the writer
// lets calls be chained.
SkeletonWriter& SkeletonWriter::bone(const std::string& name, const std::string& parent, float x, float y) {
    Bone b;
    b.name = name;
    b.parent = parent;
    b.x = x;
    b.y = y;
    bones.push_back(b);
    return *this;
}

SkeletonWriter& SkeletonWriter::slot(const std::string& name, const std::string& boneName, const std::string& attachmentName) {
    Slot s;
    s.name = name;
    s.bone = boneName;
    s.attachment = attachmentName;
    slots.push_back(s);
    return *this;
}

// Skins come into being on first use, so their order in the output is the order in which they are
// first named here. The attachment is copied in without a check for duplicates; toJson uses its
// name as a member key, so the pair of slot and name should be unique within a skin.
SkeletonWriter& SkeletonWriter::attachment(const std::string& skin, const Attachment& a) {
    auto it = std::find_if(skins.begin(), skins.end(), [&](const Skin& s) { return s.name == skin; });
    if (it == skins.end()) {
        skins.push_back(Skin{skin, {}});
        // push_back may invalidate the old iterator, so it is taken again from the container.
        it = skins.end() - 1;
    }
    it->attachments.push_back(a);
    return *this;
}

// Shorthand for the common case: it fills in slot, name and size, leaves the other fields at their
// defaults and files the result under the skin "default".
SkeletonWriter& SkeletonWriter::region(const std::string& slotName, const std::string& name, float w, float h) {
    Attachment a;
    a.slot = slotName;
    a.name = name;
    a.width = w;
    a.height = h;
    return attachment("default", a);
}

SkeletonWriter& SkeletonWriter::event(const std::string& name) {
    EventDef e;
    e.name = name;
    events.push_back(e);
    return *this;
}

// Unlike the other adding methods this returns the stored animation, not the writer, so that
// timelines can be filled in place. Finish filling it before adding another one: where the
// container is contiguous, growth can move its elements and leave the reference dangling. A
// negative duration means that none is written.
SkeletonWriter::Animation& SkeletonWriter::animation(const std::string& name, float duration) {
    Animation a;
    a.name = name;
    a.duration = duration;
    animations.push_back(a);
    return animations.back();
}

std::string SkeletonWriter::toJson() const {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    str(w, "format", "skel-json-1");
    num(w, "width", width);
    num(w, "height", height);

    key(w, "bones");
    w.StartArray();
    for (const Bone& b : bones) {
        w.StartObject();
        str(w, "name", b.name);
        strIf(w, "parent", b.parent);
        numIf(w, "x", b.x, 0);
        numIf(w, "y", b.y, 0);
        numIf(w, "rotation", b.rotation, 0);
        numIf(w, "scaleX", b.scaleX, 1);
        numIf(w, "scaleY", b.scaleY, 1);
        numIf(w, "shearX", b.shearX, 0);
        numIf(w, "shearY", b.shearY, 0);
        w.EndObject();
    }
    w.EndArray();

    key(w, "slots");
    w.StartArray();
    for (const Slot& s : slots) {
        w.StartObject();
        str(w, "name", s.name);
        str(w, "bone", s.bone);
        strIf(w, "color", s.color);
        strIf(w, "dark", s.dark);
        strIf(w, "attachment", s.attachment);
        strIf(w, "blend", s.blend);
        w.EndObject();
    }
    w.EndArray();

    key(w, "skins");
    w.StartArray();
    for (const Skin& skin : skins) {
        w.StartObject();
        str(w, "name", skin.name);
        key(w, "attachments");
        w.StartObject();
        // Grouped by slot, in the order slots first appear in the skin.
        std::vector<std::string> slotOrder;
        // Attachments of one slot may be interleaved with others, while a JSON object should hold
        // each slot name once. For slots head, arm, head the order becomes head, arm, and the loop
        // below then writes both head attachments into one object.
        for (const Attachment& a : skin.attachments) {
            if (std::find(slotOrder.begin(), slotOrder.end(), a.slot) == slotOrder.end()) slotOrder.push_back(a.slot);
        }
        for (const std::string& slotName : slotOrder) {
            key(w, slotName.c_str());
            w.StartObject();
            for (const Attachment& a : skin.attachments) {
                if (a.slot != slotName) continue;
                key(w, a.name.c_str());
                w.StartObject();
                // A missing "type" stands for "region", so only the other types are named.
                if (a.type != "region") str(w, "type", a.type);
                strIf(w, "path", a.path);
                numIf(w, "x", a.x, 0);
                numIf(w, "y", a.y, 0);
                numIf(w, "rotation", a.rotation, 0);
                numIf(w, "scaleX", a.scaleX, 1);
                numIf(w, "scaleY", a.scaleY, 1);
                // Region and mesh sizes are written even when zero; for the remaining types width
                // and height are dropped.
                if (a.type == "region" || a.type == "mesh") {
                    num(w, "width", a.width);
                    num(w, "height", a.height);
                }
                strIf(w, "color", a.color);
                floats(w, "vertices", a.vertices);
                floats(w, "uvs", a.uvs);
                if (!a.triangles.empty()) {
                    key(w, "triangles");
                    w.StartArray();
                    for (int t : a.triangles) w.Int(t);
                    w.EndArray();
                }
                strIf(w, "end", a.end);
                w.EndObject();
            }
            w.EndObject();
        }
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();

    key(w, "events");
    w.StartArray();
    for (const EventDef& e : events) {
        w.StartObject();
        str(w, "name", e.name);
        if (e.intValue != 0) {
            key(w, "int");
            w.Int(e.intValue);
        }
        numIf(w, "float", e.floatValue, 0);
        strIf(w, "string", e.stringValue);
        strIf(w, "audio", e.audio);
        numIf(w, "volume", e.volume, 1);
        numIf(w, "balance", e.balance, 0);
        w.EndObject();
    }
    w.EndArray();

    key(w, "animations");
    w.StartObject();
    for (const Animation& a : animations) {
        key(w, a.name.c_str());
        w.StartObject();
        // Zero is a real duration and is written; only negative values count as unset.
        if (a.duration >= 0) num(w, "duration", a.duration);
        if (!a.bones.empty()) {
            key(w, "bones");
            w.StartObject();
            for (const auto& b : a.bones) {
                key(w, b.first.c_str());
                w.StartObject();
                numberKeys(w, "rotate", b.second.rotate);
                numberKeys(w, "translate", b.second.translate);
                numberKeys(w, "scale", b.second.scale);
                numberKeys(w, "shear", b.second.shear);
                w.EndObject();
            }
            w.EndObject();
        }
        if (!a.slots.empty()) {
            key(w, "slots");
            w.StartObject();
            for (const auto& s : a.slots) {
                key(w, s.first.c_str());
                w.StartObject();
                // An empty attachment name becomes null here, while an empty colour on the next
                // line stays an empty string.
                textKeys(w, "attachment", s.second.attachment, true);
                textKeys(w, "color", s.second.color, false);
                w.EndObject();
            }
            w.EndObject();
        }
        if (!a.events.empty()) {
            key(w, "events");
            w.StartArray();
            for (const EventKey& e : a.events) {
                w.StartObject();
                num(w, "time", e.time);
                str(w, "name", e.name);
                // A separate flag decides here, not the value, so a key can carry an explicit 0.
                // The event definitions above drop a 0 instead.
                if (e.hasInt) {
                    key(w, "int");
                    w.Int(e.intValue);
                }
                strIf(w, "string", e.stringValue);
                w.EndObject();
            }
            w.EndArray();
        }
        if (!a.drawOrder.empty()) {
            key(w, "drawOrder");
            w.StartArray();
            for (const DrawOrderKey& d : a.drawOrder) {
                w.StartObject();
                num(w, "time", d.time);
                key(w, "values");
                w.StartArray();
                // The slot names are written as given, and a key with no slots still gets an empty
                // array.
                for (const std::string& s : d.slots) w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
                w.EndArray();
                w.EndObject();
            }
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string SkeletonWriter::Atlas::toJson() const {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    str(w, "format", "skel-atlas-1");
    key(w, "pages");
    w.StartArray();
    for (const AtlasPage& p : pages) {
        w.StartObject();
        str(w, "file", p.file);
        key(w, "width");
        w.Int(p.width);
        key(w, "height");
        w.Int(p.height);
        strIf(w, "filter", p.filter);
        w.EndObject();
    }
    w.EndArray();
    key(w, "regions");
    w.StartArray();
    for (const AtlasRegion& r : regions) {
        w.StartObject();
        str(w, "name", r.name);
        key(w, "page");
        w.Int(r.page);
        key(w, "x");
        w.Int(r.x);
        key(w, "y");
        w.Int(r.y);
        key(w, "width");
        w.Int(r.width);
        key(w, "height");
        w.Int(r.height);
        if (r.rotate) {
            key(w, "rotate");
            w.Bool(true);
        }
        numIf(w, "offsetX", r.offsetX, 0);
        numIf(w, "offsetY", r.offsetY, 0);
        // Zero or less means the original size is not given; width and height are tested
        // separately, so one can appear without the other.
        if (r.originalWidth > 0) {
            key(w, "originalWidth");
            w.Int(r.originalWidth);
        }
        if (r.originalHeight > 0) {
            key(w, "originalHeight");
            w.Int(r.originalHeight);
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Packs the regions left to right on shelves, without padding, onto a single page. For sizes
// 600x50 and then 500x80, the second would reach 1100, past 1024, so it starts a new shelf at x 0,
// y 50, and the page becomes 600x130. Skins and attachments are taken in stored order, so the same
// input gives the same layout.
SkeletonWriter::Atlas SkeletonWriter::makeAtlas(const std::string& pageFile) const {
    constexpr int kShelfWidth = 1024;
    Atlas atlas;
    std::set<std::string> placed;
    int x = 0, y = 0, shelfHeight = 0, pageWidth = 1;
    for (const Skin& skin : skins) {
        for (const Attachment& a : skin.attachments) {
            if (a.type != "region" && a.type != "mesh") continue;
            // The region is named by the path, or by the attachment's name when the path is empty.
            const std::string path = a.path.empty() ? a.name : a.path;
            // Attachments sharing a path share one region, and the first one met sets its size.
            if (!placed.insert(path).second) continue;
            // Sizes become whole pixels of at least 1: 10.2 gives 11, -4 gives 4 and 0 gives 1.
            const int w = std::max(1, static_cast<int>(std::ceil(std::fabs(a.width))));
            const int h = std::max(1, static_cast<int>(std::ceil(std::fabs(a.height))));
            // A region ending exactly at 1024 still fits. The x > 0 test keeps a region wider than
            // the shelf from opening a new shelf when the current one is empty; it sits there
            // alone and widens the page.
            if (x > 0 && x + w > kShelfWidth) {
                x = 0;
                y += shelfHeight;
                shelfHeight = 0;
            }
            AtlasRegion r;
            r.name = path;
            r.x = x;
            r.y = y;
            r.width = w;
            r.height = h;
            atlas.regions.push_back(r);
            x += w;
            pageWidth = std::max(pageWidth, x);
            shelfHeight = std::max(shelfHeight, h);
        }
    }
    AtlasPage page;
    page.file = pageFile;
    page.width = pageWidth;
    // y is the top of the last shelf, so that shelf's height has to be added; the minimum of 1
    // gives a skeleton without images a valid 1x1 page.
    page.height = std::max(1, y + shelfHeight);
    atlas.pages.push_back(page);
    return atlas;
}

// Fills the whole page with one colour, given with red in the top byte and alpha in the lowest:
// 0xFF8000FF gives the bytes 255, 128, 0, 255. An empty result signals failure.
std::vector<uint8_t> SkeletonWriter::pagePng(int width, int height, uint32_t rgba) {
    // Checked before the buffer is sized, since a negative side would turn into a huge
    // std::size_t.
    if (width < 1 || height < 1 || width > eng::Image::kMaxSide || height > eng::Image::kMaxSide) return {};
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<uint8_t>(rgba >> 24);
        pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
        pixels[i + 2] = static_cast<uint8_t>(rgba >> 8);
        pixels[i + 3] = static_cast<uint8_t>(rgba);
    }
    eng::Image image;
    if (!image.initWithRawData(pixels.data(), pixels.size(), width, height, 8)) return {};
    return image.encodePNG();
}

bool SkeletonWriter::writeFiles(const std::string& dir, const std::string& name, std::string& error) const {
    eng::FileUtils* files = eng::FileUtils::instance();
    if (!eng::FileUtils::isAbsolutePath(dir)) {
        error = "the folder must be absolute: " + dir;
        return false;
    }
    // The emptiness test comes first because back() on an empty string is undefined.
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    if (!files->createDirectory(base)) {
        error = "cannot make " + base;
        return false;
    }
    // The atlas names its page without the folder, so the files can be moved together.
    const Atlas atlas = makeAtlas(name + ".png");
    // makeAtlas adds exactly one page, so index 0 exists even when there are no regions. Encoding
    // comes before any file is written, so a page that is too large leaves no partial set behind.
    const std::vector<uint8_t> png = pagePng(atlas.pages[0].width, atlas.pages[0].height);
    if (png.empty()) {
        error = "page too large for a PNG";
        return false;
    }
    // The writes run in order and stop at the first failure; files written before it stay on disk.
    if (!files->writeBytes(base + name + ".png", png) || !files->writeText(base + name + ".atlas.json", atlas.toJson()) ||
        !files->writeText(base + name + ".json", toJson())) {
        error = "cannot write under " + base;
        return false;
    }
    return true;
}

} // namespace datapack
