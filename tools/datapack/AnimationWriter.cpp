/*
 * Converts the animation files both ways: JSON source to packed bytes for a build, and packed
 * bytes back to JSON for inspection. On the way in, animationFromJson parses the text, picks a
 * branch by the "format" key, fills an ActorFile or SpineActionsFile through a Reader and hands it
 * to the matching writer; a packed image goes straight from JSON to PNG to bytes. On the way out,
 * dumpAnimationFile loads the file with the qk classes and prints what they hold, so the JSON
 * shows the game's view of the data. One error string, owned by the caller, is passed by reference
 * through both the reading and writing steps. The writers check counts and JSON reading checks
 * value ranges, so the two belong together. Output is assigned as the last step of a writer, which
 * leaves the caller's buffer untouched on failure.
 */
#include "datapack/AnimationWriter.h"

#include <cstdio>
#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "datapack/JsonSource.h"
#include "datapack/PackedWriter.h"
#include "datapack/PngWriter.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/animation/AnimationData.h"
#include "veskCore/component/animation/EncryptManager.h"
#include "veskCore/component/animation/SpineAnimationData.h"

namespace datapack {

namespace {

using Value = rapidjson::Value;
// The largest count a signed 16-bit field can hold. Lists whose size is written with WriteJInt16
// are checked against it, because the cast would turn 32768 into a negative count.
constexpr std::size_t kMaxShort = 32767;
const char* const kVfs = "vfs/";

bool endsWith(const std::string& s, const std::string& suffix) {
    // The size test has to come first: the sizes are unsigned, so a string shorter than the suffix
    // would make the subtraction wrap to a huge offset.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// True means the limit is broken, so callers chain calls with || and stop at the first excess. A
// size equal to the limit passes; 256 images against 255 gives "more than 255 images".
bool tooMany(std::size_t n, std::size_t limit, const char* what, std::string& error) {
    if (n <= limit) return false;
    error = std::string("more than ") + std::to_string(limit) + " " + what;
    return true;
}

bool putString(PackedWriter& w, const std::string& s, std::string& error) {
    if (w.WriteStringUTF8(s)) return true;
    error = "a name longer than 32767 bytes";
    return false;
}

void putBox(PackedWriter& w, const std::array<int16_t, 4>& box) {
    for (int16_t v : box) w.WriteJInt16(v);
}

// ---- JSON reading: every value type-checked, every error named by its place.

struct Reader {
    // Must stay the first member, since animationFromJson builds the reader as Reader r{error}.
    // The reference ties its messages to the string that the caller of animationFromJson receives.
    std::string& error;

    // Returns false in all cases, so a caller can report and leave in one statement: return
    // fail(...).
    bool fail(const std::string& where, const std::string& what) {
        error = where + ": " + what;
        return false;
    }
    // Reads an optional number within inclusive bounds. An absent key is a success that leaves out
    // untouched, which is how the defaults in the structs survive: a frame without "duration"
    // keeps 1, a layer without "transform" keeps -1. Pass required where no default makes sense.
    // The object must already be known to be a JSON object, as FindMember demands it.
    bool integer(const Value& object, const char* name, const std::string& where, long long low, long long high,
                 int& out, bool required = false) {
        auto m = object.FindMember(name);
        if (m == object.MemberEnd()) return required ? fail(where + "." + name, "missing") : true;
        // The type test guards the GetInt64 calls that follow it. A number written as 3.0 is
        // parsed as a double and is refused here.
        if (!m->value.IsInt64() || m->value.GetInt64() < low || m->value.GetInt64() > high)
            return fail(where + "." + name,
                        "expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
        out = static_cast<int>(m->value.GetInt64());
        return true;
    }
    // Separates absent from wrong: a missing key yields the shared empty array, so the caller's
    // loop runs zero times, while a value of another type reports an error and yields null. The
    // pointer refers into the document or into this Reader, so neither may go away while it is in
    // use.
    const Value* array(const Value& object, const char* name, const std::string& where) {
        auto m = object.FindMember(name);
        if (m == object.MemberEnd()) return &empty;
        if (!m->value.IsArray()) {
            fail(where + "." + name, "expected an array");
            return nullptr;
        }
        return &m->value;
    }
    // Demands exactly count integers, and out must have room for that many. Values are stored as
    // they are checked, so a failure on the third leaves the first two already overwritten;
    // callers drop the target in that case.
    bool shorts(const Value& v, std::size_t count, const std::string& where, int16_t* out) {
        if (!v.IsArray() || v.Size() != count) return fail(where, "expected " + std::to_string(count) + " integers");
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
            if (!v[i].IsInt() || v[i].GetInt() < std::numeric_limits<int16_t>::min() ||
                v[i].GetInt() > std::numeric_limits<int16_t>::max())
                return fail(where, "expected 16-bit integers");
            out[i] = static_cast<int16_t>(v[i].GetInt());
        }
        return true;
    }
    bool text(const Value& v, const std::string& where, std::string& out) {
        if (!v.IsString()) return fail(where, "expected a string");
        // Assigning with the explicit length keeps a string whole even if it contains a NUL
        // character, which JSON can express.
        out.assign(v.GetString(), v.GetStringLength());
        return true;
    }

    Value empty{rapidjson::kArrayType};
};

// Builds the place shown in errors, and nests: at("frames", 3) gives "frames[3]", and at(where +
// ".layers", 0) then gives "frames[3].layers[0]".
std::string at(const std::string& where, rapidjson::SizeType i) { return where + "[" + std::to_string(i) + "]"; }

// Turns eight characters into one 32-bit number without deciding which byte is which channel. The
// caller fixes that: transforms read it as "aarrggbb", packed images as "rrggbbaa". The end
// pointer must reach the terminator, so "ff00zz00" is refused rather than cut short at the first
// z.
bool colourFromHex(const std::string& hex, uint32_t& rgba) {
    if (hex.size() != 8) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
    if (!end || *end) return false;
    rgba = static_cast<uint32_t>(v);
    return true;
}

bool spineActionsFromJson(const Value& doc, SpineActionsFile& file, Reader& r) {
    const Value* actions = r.array(doc, "actions", "actions");
    if (!actions) return false;
    for (rapidjson::SizeType i = 0; i < actions->Size(); ++i) {
        const Value& a = (*actions)[i];
        const std::string where = at("actions", i);
        if (!a.IsObject()) return r.fail(where, "expected an object");
        SpineActionsFile::Action action;
        auto name = a.FindMember("name");
        if (name == a.MemberEnd() || !r.text(name->value, where + ".name", action.name)) return false;
        auto attack = a.FindMember("attack");
        // Both boxes are optional. When one is left out, the array keeps the zeros of its
        // initialiser and is written as four zeros.
        if (attack != a.MemberEnd() && !r.shorts(attack->value, 4, where + ".attack", action.attack.data()))
            return false;
        auto collision = a.FindMember("collision");
        if (collision != a.MemberEnd() &&
            !r.shorts(collision->value, 4, where + ".collision", action.collision.data()))
            return false;
        file.actions.push_back(std::move(action));
    }
    return true;
}

// Serves both box lists of an actor. The new box is appended before it is read because shorts
// fills it in place, so a bad entry leaves a partial box at the end of out; the ActorFile is
// discarded then.
bool boxesFromJson(const Value& doc, const char* name, std::vector<std::array<int16_t, 4>>& out, Reader& r) {
    const Value* boxes = r.array(doc, name, "");
    if (!boxes) return false;
    for (rapidjson::SizeType i = 0; i < boxes->Size(); ++i) {
        out.emplace_back();
        if (!r.shorts((*boxes)[i], 4, at(name, i), out.back().data())) return false;
    }
    return true;
}

// Fills one action from its frames. The ranges asked of the numbers are those of the fields
// writeActor casts them to, such as 0 to 255 for a duration stored in one byte. Widening a range
// here without widening the field there would silently change values.
bool actionFromJson(const Value& a, const std::string& where, ActorFile::Action& action, Reader& r) {
    if (!a.IsObject()) return r.fail(where, "expected an object");
    const Value* frames = r.array(a, "frames", where);
    if (!frames) return false;
    for (rapidjson::SizeType i = 0; i < frames->Size(); ++i) {
        const Value& f = (*frames)[i];
        const std::string fw = at(where + ".frames", i);
        if (!f.IsObject()) return r.fail(fw, "expected an object");
        ActorFile::ActionFrame frame;
        if (!r.integer(f, "frame", fw, -32768, 32767, frame.frame) ||
            !r.integer(f, "duration", fw, 0, 255, frame.duration) ||
            !r.integer(f, "sound", fw, -32768, 32767, frame.sound))
            return false;
        auto base = f.FindMember("base");
        if (base != f.MemberEnd() && !r.shorts(base->value, 4, fw + ".base", frame.base.data())) return false;
        const Value* custom = r.array(f, "custom", fw);
        if (!custom) return false;
        for (rapidjson::SizeType k = 0; k < custom->Size(); ++k) {
            int16_t pair[2];
            if (!r.shorts((*custom)[k], 2, at(fw + ".custom", k), pair)) return false;
            // A custom entry is a key and a value, so "custom": [[3, 12]] stores the pair (3, 12).
            // Duplicate keys are kept in the order given.
            frame.custom.emplace_back(pair[0], pair[1]);
        }
        const Value* zones = r.array(f, "zones", fw);
        if (!zones) return false;
        for (rapidjson::SizeType k = 0; k < zones->Size(); ++k) {
            int16_t z[5];
            if (!r.shorts((*zones)[k], 5, at(fw + ".zones", k), z)) return false;
            // The five numbers are key, x, y, width and height, the same order in which writeActor
            // stores them and actorToJson prints them.
            frame.zones.push_back({z[0], z[1], z[2], z[3], z[4]});
        }
        action.frames.push_back(std::move(frame));
    }
    return true;
}

bool actorFromJson(const Value& doc, ActorFile& file, Reader& r) {
    const Value* images = r.array(doc, "images", "images");
    // Each lookup runs only if the one before it succeeded, and a failure passes null down to
    // transforms. One test then covers all five, and the message of the first failure is not
    // overwritten by a later one.
    const Value* modules = images ? r.array(doc, "modules", "modules") : nullptr;
    const Value* frames = modules ? r.array(doc, "frames", "frames") : nullptr;
    const Value* actions = frames ? r.array(doc, "actions", "actions") : nullptr;
    const Value* transforms = actions ? r.array(doc, "transforms", "transforms") : nullptr;
    if (!transforms) return false;
    for (rapidjson::SizeType i = 0; i < images->Size(); ++i) {
        const Value& v = (*images)[i];
        const std::string where = at("images", i);
        ActorFile::Image image;
        if (!v.IsObject()) return r.fail(where, "expected an object");
        auto name = v.FindMember("name");
        if (name == v.MemberEnd() || !r.text(name->value, where + ".name", image.name)) return false;
        const Value* suits = r.array(v, "suits", where);
        if (!suits) return false;
        for (rapidjson::SizeType k = 0; k < suits->Size(); ++k) {
            image.suits.emplace_back();
            if (!r.text((*suits)[k], at(where + ".suits", k), image.suits.back())) return false;
        }
        file.images.push_back(std::move(image));
    }
    for (rapidjson::SizeType i = 0; i < modules->Size(); ++i) {
        const Value& v = (*modules)[i];
        const std::string where = at("modules", i);
        if (!v.IsObject()) return r.fail(where, "expected an object");
        ActorFile::Module m;
        int16_t rect[4];
        auto rectValue = v.FindMember("rect");
        if (!r.integer(v, "image", where, -128, 127, m.image)) return false;
        // Unlike "image", which falls back to 0, the rectangle has no default and must be present.
        // Its numbers are x, y, width and height, not two corners as in the collision and attack
        // boxes.
        if (rectValue == v.MemberEnd()) return r.fail(where + ".rect", "missing");
        if (!r.shorts(rectValue->value, 4, where + ".rect", rect)) return false;
        m.x = rect[0], m.y = rect[1], m.width = rect[2], m.height = rect[3];
        file.modules.push_back(m);
    }
    for (rapidjson::SizeType i = 0; i < frames->Size(); ++i) {
        const Value& v = (*frames)[i];
        const std::string where = at("frames", i);
        if (!v.IsObject()) return r.fail(where, "expected an object");
        ActorFile::Frame frame;
        if (!r.integer(v, "collision", where, 0, 255, frame.collisionBox) ||
            !r.integer(v, "attack", where, 0, 255, frame.attackBox))
            return false;
        const Value* layers = r.array(v, "layers", where);
        if (!layers) return false;
        for (rapidjson::SizeType k = 0; k < layers->Size(); ++k) {
            const Value& l = (*layers)[k];
            const std::string lw = at(where + ".layers", k);
            if (!l.IsObject()) return r.fail(lw, "expected an object");
            ActorFile::Placement p;
            if (!r.integer(l, "kind", lw, -128, 127, p.kind) || !r.integer(l, "module", lw, -32768, 32767, p.module) ||
                !r.integer(l, "x", lw, -32768, 32767, p.x) || !r.integer(l, "y", lw, -32768, 32767, p.y) ||
                !r.integer(l, "transform", lw, -32768, 32767, p.transform))
                return false;
            frame.layers.push_back(p);
        }
        file.frames.push_back(std::move(frame));
    }
    for (rapidjson::SizeType i = 0; i < actions->Size(); ++i) {
        // The action is appended empty and filled in place. An action without "frames" is valid
        // and stays in the list, so the indexes of later actions do not shift.
        file.actions.emplace_back();
        if (!actionFromJson((*actions)[i], at("actions", i), file.actions.back(), r)) return false;
    }
    if (!boxesFromJson(doc, "collisionBoxes", file.collisionBoxes, r) ||
        !boxesFromJson(doc, "attackBoxes", file.attackBoxes, r))
        return false;
    for (rapidjson::SizeType i = 0; i < transforms->Size(); ++i) {
        const Value& v = (*transforms)[i];
        const std::string where = at("transforms", i);
        if (!v.IsObject()) return r.fail(where, "expected an object");
        ActorFile::Transform t;
        if (!r.integer(v, "rotation", where, -32768, 32767, t.rotation) ||
            !r.integer(v, "scaleX", where, -100000, 100000, t.scaleX) ||
            !r.integer(v, "scaleY", where, -100000, 100000, t.scaleY))
            return false;
        auto colour = v.FindMember("color");
        std::string hex;
        if (colour != v.MemberEnd()) {
            uint32_t rgba = 0;
            // This message replaces the one text may have set, so a value of the wrong type and a
            // string of the wrong form are both reported with the expected layout.
            if (!r.text(colour->value, where + ".color", hex) || !colourFromHex(hex, rgba))
                return r.fail(where + ".color", "expected \"aarrggbb\"");
            t.argb = rgba;
        }
        file.transforms.push_back(t);
    }
    return true;
}

// Makes a one-colour picture from its description instead of reading an image. Kind and size are
// required, and the upper bound of 4096 a side limits how much memory one short JSON file can ask
// for. Without "color" all four bytes are 255.
bool packedImageFromJson(const Value& doc, std::vector<uint8_t>& out, Reader& r) {
    int kind = 0, width = 0, height = 0;
    if (!r.integer(doc, "kind", "packedimage", 0, 1, kind, true) ||
        !r.integer(doc, "width", "packedimage", 1, 4096, width, true) ||
        !r.integer(doc, "height", "packedimage", 1, 4096, height, true))
        return false;
    uint32_t rgba = 0xffffffffu;
    auto colour = doc.FindMember("color");
    std::string hex;
    if (colour != doc.MemberEnd() && (!r.text(colour->value, "packedimage.color", hex) || !colourFromHex(hex, rgba)))
        return r.fail("packedimage.color", "expected \"rrggbbaa\"");
    // The shifts take the bytes from the top down: "ff8000ff" gives 255, 128, 0 and 255. The cast
    // to uint8_t drops the higher bits that each shift leaves.
    const std::vector<uint8_t> png = solidPng(width, height, static_cast<uint8_t>(rgba >> 24),
                                              static_cast<uint8_t>(rgba >> 16), static_cast<uint8_t>(rgba >> 8),
                                              static_cast<uint8_t>(rgba));
    return writePackedImage(png, kind, out, r.error);
}

// ---- JSON writing.

using Pretty = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void writeShorts(Pretty& w, const int16_t* values, std::size_t n) {
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartArray();
    for (std::size_t i = 0; i < n; ++i) w.Int(values[i]);
    w.EndArray();
}

// Prints a rectangle in the form its reader expects. With origin (10, 20) and size 30 by 40,
// asCorners gives [10, 20, 40, 60] and otherwise [10, 20, 30, 40]. Boxes use corners and modules
// use the size; swapping the flag would still parse but mean another rectangle.
void writeRect(Pretty& w, const eng::Rect& r, bool asCorners) {
    const int16_t x = static_cast<int16_t>(r.origin.x), y = static_cast<int16_t>(r.origin.y);
    const int16_t a = static_cast<int16_t>(asCorners ? r.origin.x + r.size.width : r.size.width);
    const int16_t b = static_cast<int16_t>(asCorners ? r.origin.y + r.size.height : r.size.height);
    const int16_t v[4] = {x, y, a, b};
    writeShorts(w, v, 4);
}

// The padding to eight digits matters because colourFromHex refuses other lengths: 255 becomes
// "000000ff". The ninth char holds the terminator.
std::string hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// Prints a loaded clip with the keys and units actorFromJson reads, so the result can serve as
// source again. Wherever the loaded data differs from the stored form, as with suit paths, y,
// scales and colours, the value is converted back here.
std::string actorToJson(const qk::AnimationData& data) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    w.Key("format");
    w.String("actor");
    w.Key("images");
    w.StartArray();
    for (const auto& image : data.getImages()) {
        w.StartObject();
        w.Key("name");
        w.String(image.name.c_str());
        w.Key("suits");
        w.StartArray();
        for (const std::string& suit : image.suits) {
            // Back to the name the file holds: without "vfs/" and ".png".
            std::string name = suit.substr(std::string(kVfs).size());
            w.String(name.substr(0, name.size() - 4).c_str());
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.Key("modules");
    w.StartArray();
    for (const auto& m : data.getModules()) {
        w.StartObject();
        w.Key("image");
        w.Int(m.image);
        w.Key("rect");
        writeRect(w, m.rect, false);
        w.EndObject();
    }
    w.EndArray();
    w.Key("frames");
    w.StartArray();
    for (const auto& f : data.getFrames()) {
        w.StartObject();
        w.Key("collision");
        w.Int(f.collisionBox);
        w.Key("attack");
        w.Int(f.attackBox);
        w.Key("layers");
        w.StartArray();
        for (int j = 0; j < f.layerCount; ++j) {
            // Layers lie in one flat placement list shared by the frames, and a frame knows its
            // first index and count. With firstPlacement 5 and layerCount 2, the loop visits
            // placements 5 and 6.
            const auto* p = data.getPlacement(f.firstPlacement + j);
            w.StartObject();
            w.Key("kind");
            w.Int(p->kind);
            w.Key("module");
            w.Int(p->module);
            w.Key("x");
            w.Int(static_cast<int>(p->position.x));
            w.Key("y");
            // The sign is turned because the loaded position has y pointing the opposite way from
            // the JSON, whose y writeActor stores as given. Without this, each dump and rebuild
            // would mirror the layers vertically.
            w.Int(static_cast<int>(-p->position.y));
            w.Key("transform");
            w.Int(p->colorTransform);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.Key("actions");
    w.StartArray();
    for (int a = 0; a < data.getActionCount(); ++a) {
        w.StartObject();
        w.Key("frames");
        w.StartArray();
        for (int i = 0; i < data.getFrameCount(a); ++i) {
            const auto* f = data.getActionFrame(a, i);
            w.StartObject();
            w.Key("frame");
            w.Int(f->frameId);
            w.Key("duration");
            w.Int(f->duration);
            w.Key("sound");
            w.Int(f->soundId);
            int16_t base[4];
            for (int t = 0; t < 4; ++t)
                base[t] = static_cast<int16_t>(
                    data.getKeyFrameBaseData(a, i, static_cast<qk::AnimationData::KeyFrameBaseType>(t)));
            w.Key("base");
            writeShorts(w, base, 4);
            // Custom values and zones are keyed by the frame's position in the flat list of action
            // frames, not by its place within the action. For an action whose firstFrame is 5, its
            // third frame (i = 2) has index 7.
            const int index = data.getActions()[static_cast<std::size_t>(a)].firstFrame + i;
            w.Key("custom");
            w.StartArray();
            for (const auto& entry : data.getCustomValues()) {
                // The whole collection is walked for each frame and filtered by index, so the time
                // taken grows with frames times entries. The second half of the entry's key is the
                // key the JSON shows.
                if (entry.first.first != index) continue;
                const int16_t pair[2] = {static_cast<int16_t>(entry.first.second), static_cast<int16_t>(entry.second)};
                writeShorts(w, pair, 2);
            }
            w.EndArray();
            w.Key("zones");
            w.StartArray();
            for (const auto& entry : data.getCustomZones()) {
                if (entry.first.first != index) continue;
                const eng::Rect& z = entry.second;
                const int16_t v[5] = {static_cast<int16_t>(entry.first.second), static_cast<int16_t>(z.origin.x),
                                      static_cast<int16_t>(z.origin.y), static_cast<int16_t>(z.size.width),
                                      static_cast<int16_t>(z.size.height)};
                writeShorts(w, v, 5);
            }
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.Key("collisionBoxes");
    w.StartArray();
    for (const eng::Rect& box : data.getCollisionBoxes()) writeRect(w, box, true);
    w.EndArray();
    w.Key("attackBoxes");
    w.StartArray();
    for (const eng::Rect& box : data.getAttackBoxes()) writeRect(w, box, true);
    w.EndArray();
    w.Key("transforms");
    w.StartArray();
    for (const auto& t : data.getColorTransforms()) {
        w.StartObject();
        w.Key("rotation");
        w.Int(static_cast<int>(t.rotation));
        w.Key("scaleX");
        // The JSON holds hundredths, so a scale of 1.5 becomes 150. Rounding is needed because a
        // product may land just below the whole number, and a plain cast would turn 114.999 into
        // 114.
        w.Int(static_cast<int>(std::lround(t.scaleX * 100)));
        w.Key("scaleY");
        w.Int(static_cast<int>(std::lround(t.scaleY * 100)));
        w.Key("color");
        // Packs the channels as "aarrggbb": opacity 255 with colour (255, 128, 0) prints
        // "ffff8000". The casts come before the shifts because a byte is promoted to int, where
        // 255 << 24 does not fit.
        w.String(hex8(static_cast<uint32_t>(t.opacity) << 24 | static_cast<uint32_t>(t.color.r) << 16 |
                      static_cast<uint32_t>(t.color.g) << 8 | t.color.b)
                     .c_str());
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// Prints the boxes as corners, the form spineActionsFromJson reads and writeSpineActions stores
// without conversion.
std::string spineActionsToJson(const qk::SpineActionList& list) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    w.Key("format");
    w.String("spineactions");
    w.Key("actions");
    w.StartArray();
    for (const auto& action : list.actions) {
        w.StartObject();
        w.Key("name");
        w.String(action.name.c_str());
        w.Key("attack");
        writeRect(w, action.attackBox, true);
        w.Key("collision");
        writeRect(w, action.collisionBox, true);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

} // namespace

bool writeSpineActions(const SpineActionsFile& file, std::vector<uint8_t>& out, std::string& error) {
    if (tooMany(file.actions.size(), kMaxShort, "actions", error)) return false;
    PackedWriter w;
    w.WriteJInt16(0); // no groups
    w.WriteJInt16(static_cast<int16_t>(file.actions.size()));
    for (const auto& action : file.actions) {
        // Leaving here drops the half-built writer together with its bytes, so out still holds
        // what the caller had in it.
        if (!putString(w, action.name, error)) return false;
        putBox(w, action.attack);
        putBox(w, action.collision);
    }
    out = w.take();
    return true;
}

// Writes the clip as consecutive sections whose order and field widths are the format itself, with
// no tags to find them by. Numbers are narrowed by casts without a check, so an ActorFile filled
// by other code than actorFromJson must respect the same ranges: an image index of 200 would be
// stored as -56.
bool writeActor(const ActorFile& file, std::vector<uint8_t>& out, std::string& error) {
    // Each limit is what the count's field can hold: 255 for the unsigned byte of images, 65535
    // for the unsigned 16-bit count of modules, 32767 for the signed ones.
    if (tooMany(file.images.size(), 255, "images", error) || tooMany(file.modules.size(), 65535, "modules", error) ||
        tooMany(file.frames.size(), kMaxShort, "frames", error) ||
        tooMany(file.actions.size(), kMaxShort, "actions", error) ||
        tooMany(file.collisionBoxes.size(), kMaxShort, "collision boxes", error) ||
        tooMany(file.attackBoxes.size(), kMaxShort, "attack boxes", error) ||
        tooMany(file.transforms.size(), kMaxShort, "colour transforms", error))
        return false;
    PackedWriter w;
    w.WriteInt8(0);
    w.WriteUInt8(static_cast<uint8_t>(file.images.size()));
    for (const auto& image : file.images) {
        // The suit count goes into a signed byte, hence 127 here and not the 255 allowed for
        // images.
        if (tooMany(image.suits.size(), 127, "suits", error) || !putString(w, image.name, error)) return false;
        w.WriteInt8(static_cast<int8_t>(image.suits.size()));
        for (const std::string& suit : image.suits)
            if (!putString(w, suit, error)) return false;
    }
    w.WriteJUInt16(static_cast<uint16_t>(file.modules.size()));
    for (const auto& m : file.modules) {
        w.WriteInt8(static_cast<int8_t>(m.image));
        w.WriteJInt16(static_cast<int16_t>(m.x));
        w.WriteJInt16(static_cast<int16_t>(m.y));
        w.WriteJInt16(static_cast<int16_t>(m.width));
        w.WriteJInt16(static_cast<int16_t>(m.height));
    }
    w.WriteJInt16(0); // the skipped block: no values, one closing JInt16
    w.WriteJInt16(0);
    w.WriteJInt16(0);
    w.WriteJInt16(static_cast<int16_t>(file.frames.size()));
    // Frames are stored by column, not as records: the box bytes of all frames come first, then
    // all layer counts, then all start offsets. The three loops must walk the frames in the same
    // order and cannot be merged.
    for (const auto& f : file.frames) {
        w.WriteUInt8(static_cast<uint8_t>(f.collisionBox));
        w.WriteUInt8(static_cast<uint8_t>(f.attackBox));
    }
    std::size_t placements = 0;
    for (const auto& f : file.frames) {
        if (tooMany(f.layers.size(), 255, "layers in a frame", error)) return false;
        w.WriteUInt8(static_cast<uint8_t>(f.layers.size()));
    }
    // Each frame's offset is the sum of the layer counts before it: frames with 2, 3 and 1 layers
    // get 0, 2 and 5, and the total is 6. It is written before the addition, so the first frame
    // starts at 0.
    for (const auto& f : file.frames) {
        w.WriteJUInt16(static_cast<uint16_t>(placements));
        placements += f.layers.size();
    }
    // The total is known only after the offsets are written, so some may already have been cut to
    // 16 bits by now. That does no harm, because failing here discards the buffer.
    if (tooMany(placements, kMaxShort, "placements", error)) return false;
    // The total appears twice: first in the unsigned form of the offsets, then as the signed count
    // in front of the placement records.
    w.WriteJUInt16(static_cast<uint16_t>(placements));
    w.WriteJInt16(static_cast<int16_t>(placements));
    for (const auto& f : file.frames) {
        for (const auto& p : f.layers) {
            w.WriteInt8(static_cast<int8_t>(p.kind));
            w.WriteJInt16(static_cast<int16_t>(p.module));
            w.WriteJInt16(static_cast<int16_t>(p.x));
            w.WriteJInt16(static_cast<int16_t>(p.y));
            // The zeros fill fields for which Placement has no member. They keep the record at its
            // fixed 15 bytes, so leaving one out would shift everything after it.
            w.WriteJInt16(0);
            w.WriteJInt16(0);
            w.WriteJInt16(static_cast<int16_t>(p.transform));
            w.WriteJInt16(0);
        }
    }
    w.WriteJInt16(static_cast<int16_t>(file.actions.size()));
    // One zero byte per action comes before the frame counts, so this block's length depends on
    // the number of actions.
    for (std::size_t a = 0; a < file.actions.size(); ++a) w.WriteInt8(0);
    std::size_t actionFrames = 0;
    for (const auto& a : file.actions) {
        if (tooMany(a.frames.size(), 255, "frames in an action", error)) return false;
        w.WriteUInt8(static_cast<uint8_t>(a.frames.size()));
    }
    // Same scheme as the placements, but with signed offsets: actions of 4, 1 and 2 frames start
    // at 0, 4 and 5, and the total of 7 is then written twice.
    for (const auto& a : file.actions) {
        w.WriteJInt16(static_cast<int16_t>(actionFrames));
        actionFrames += a.frames.size();
    }
    if (tooMany(actionFrames, kMaxShort, "action frames", error)) return false;
    w.WriteJInt16(static_cast<int16_t>(actionFrames));
    w.WriteJInt16(static_cast<int16_t>(actionFrames));
    for (const auto& a : file.actions) {
        for (const auto& f : a.frames) {
            // The stored order differs from the struct's: base values first, then duration, frame
            // and sound. Unlike a placement, this record varies in length. It takes 21 bytes with
            // both lists empty, plus 4 for each custom pair and 10 for each zone.
            for (int16_t v : f.base) w.WriteJInt16(v);
            w.WriteUInt8(static_cast<uint8_t>(f.duration));
            w.WriteJInt16(static_cast<int16_t>(f.frame));
            w.WriteJInt16(static_cast<int16_t>(f.sound));
            w.WriteJInt16(0);
            w.WriteJInt16(0);
            if (tooMany(f.custom.size(), kMaxShort, "custom values", error) ||
                tooMany(f.zones.size(), kMaxShort, "zones", error))
                return false;
            w.WriteJInt16(static_cast<int16_t>(f.custom.size()));
            for (const auto& c : f.custom) {
                w.WriteJInt16(c.first);
                w.WriteJInt16(c.second);
            }
            w.WriteJInt16(static_cast<int16_t>(f.zones.size()));
            for (const auto& z : f.zones) {
                for (int v : {z.key, z.x, z.y, z.width, z.height}) w.WriteJInt16(static_cast<int16_t>(v));
            }
        }
    }
    // Both counts come before either list, so the attack boxes start after as many boxes as the
    // first count says.
    w.WriteJInt16(static_cast<int16_t>(file.collisionBoxes.size()));
    w.WriteJInt16(static_cast<int16_t>(file.attackBoxes.size()));
    for (const auto& box : file.collisionBoxes) putBox(w, box);
    for (const auto& box : file.attackBoxes) putBox(w, box);
    w.WriteJInt16(0); // no five-byte records
    w.WriteJInt16(static_cast<int16_t>(file.transforms.size()));
    for (const auto& t : file.transforms) {
        w.WriteJInt16(static_cast<int16_t>(t.rotation));
        // Scales take 32 bits because their accepted range, up to 100000 either way, does not fit
        // in 16. Rotation does fit and stays short.
        w.WriteJInt32(t.scaleX);
        w.WriteJInt32(t.scaleY);
        w.WriteJUInt32(t.argb);
    }
    out = w.take();
    return true;
}

bool writePackedImage(const std::vector<uint8_t>& png, int kind, std::vector<uint8_t>& out, std::string& error) {
    // A PNG opens with an 8-byte signature. Its closing IEND chunk is empty, so it takes 12 bytes:
    // 4 for the length, 4 for the type and 4 for the checksum.
    const std::size_t kSignature = 8, kIend = 12;
    if (kind != qk::EncryptManager::kWholeFile && kind != qk::EncryptManager::kBarePng) {
        error = "a packed image is of kind 0 or 1";
        return false;
    }
    std::size_t from = 0, to = png.size();
    if (kind == qk::EncryptManager::kBarePng) {
        // Guards the unsigned subtraction below. Only the size is tested, so the caller must
        // supply a real PNG that ends with its IEND chunk, with nothing after it.
        if (png.size() < kSignature + kIend) {
            error = "not a PNG";
            return false;
        }
        from = kSignature;
        to = png.size() - kIend;
    }
    PackedWriter w;
    // The header holds the number of bytes that follow it, not the size of the PNG. A 100-byte PNG
    // gives 80 for the bare kind, taken from offsets 8 to 88, and 100 for the whole one.
    w.WriteJInt32(static_cast<int32_t>(to - from));
    w.WriteJInt32(kind);
    w.write(png.data() + from, to - from);
    out = w.take();
    return true;
}

// Keep this list in step with the branches of animationFromJson, which compares the same names
// again.
bool isAnimationFormat(const std::string& format) {
    return format == "actor" || format == "spineactions" || format == "packedimage";
}

bool animationFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "not a JSON object";
        return false;
    }
    Reader r{error};
    std::string format;
    auto f = doc.FindMember("format");
    // A missing "format" or one that is not a string leaves the name empty, so it ends in the same
    // error as an unknown one.
    if (f != doc.MemberEnd() && f->value.IsString()) format = f->value.GetString();
    if (format == "actor") {
        ActorFile file;
        // The && keeps the order: the writer runs only on a fully read file, so a JSON error never
        // reaches out.
        return actorFromJson(doc, file, r) && writeActor(file, out, error);
    }
    if (format == "spineactions") {
        SpineActionsFile file;
        return spineActionsFromJson(doc, file, r) && writeSpineActions(file, out, error);
    }
    if (format == "packedimage") return packedImageFromJson(doc, out, r);
    error = "\"" + format + "\" is not an animation format";
    return false;
}

// Goes by the name alone, and case matters. A ".bin" file also needs "vfs/" somewhere in its path,
// so "data/vfs/a.bin" is accepted and "data/a.bin" is not.
bool isAnimationFile(const std::string& path) {
    return endsWith(path, ".actor") || endsWith(path, ".sp") ||
           (endsWith(path, ".bin") && path.find("vfs/") != std::string::npos);
}

// Chooses the reader by extension and treats whatever is neither ".actor" nor ".sp" as a packed
// image, so callers should ask isAnimationFile first.
bool dumpAnimationFile(const std::string& path, std::string& json, std::string& error) {
    eng::Data bytes;
    // The name before :: is looked up among namespaces and types, so json:: means the namespace
    // here although a parameter is also called json.
    if (!json::readDumpedFile(path, bytes, error)) return false;
    qk::InputStream stream(bytes.data(), bytes.size());
    const std::string refused = path + ": the game does not load this file";
    if (endsWith(path, ".actor")) {
        qk::AnimationData data;
        // The comma operator stores the message first and then returns false. The same form is
        // used for the other two readers.
        if (!data.initWithStream(stream)) return error = refused, false;
        json = actorToJson(data);
        return true;
    }
    if (endsWith(path, ".sp")) {
        qk::SpineActionList list;
        if (!list.read(stream)) return error = refused, false;
        json = spineActionsToJson(list);
        return true;
    }
    eng::Image image;
    if (!qk::EncryptManager::decode(bytes.data(), bytes.size(), image)) return error = refused, false;
    // Byte 7 is the last byte of the second 32-bit header field, where writePackedImage puts the
    // kind. The picture's content is not described: with no "color" key, building from this JSON
    // gives a plain picture of the same kind and size, with all channels at 255.
    json = "{\n  \"format\": \"packedimage\",\n  \"kind\": " + std::to_string(bytes.size() > 7 ? bytes[7] : 0) +
           ",\n  \"width\": " + std::to_string(image.getWidth()) + ",\n  \"height\": " +
           std::to_string(image.getHeight()) + "\n}\n";
    return true;
}

} // namespace datapack
