/*
 * Reads skeleton JSON into a new SkeletonData, or gives null with a reason in the error string.
 * readSkeletonDataFile loads the text and passes it on; readSkeletonData sets up a Parser, whose
 * run checks the format and then reads bones, slots, skins, events and animations. Helpers record
 * a message through the shared Reader and return false, and their callers stop at once. The parser
 * owns the unfinished data until run releases it, so an early return frees it.
 */
#include "skel/SkeletonJson.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <vector>

#include "JsonUtil.h"
#include "SkelLog.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "skel/Animation.h"
#include "skel/AtlasAttachmentLoader.h"
#include "skel/BoneData.h"
#include "skel/BoundingBoxAttachment.h"
#include "skel/ClippingAttachment.h"
#include "skel/Event.h"
#include "skel/EventData.h"
#include "skel/MeshAttachment.h"
#include "skel/RegionAttachment.h"
#include "skel/SkeletonData.h"
#include "skel/Skin.h"
#include "skel/SlotData.h"
#include "skel/Timeline.h"

namespace skel {

namespace {

using json::Value;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Lets a loop run over an optional section without a null test. The static matters: MemberBegin
// and MemberEnd come from separate calls and must belong to the same object, which also has to
// outlive the call.
const Value& orEmpty(const Value* object) {
    static const Value empty(rapidjson::kObjectType);
    return object ? *object : empty;
}

// Holds the state of a single read. The key total and the error are not reset inside run, so each
// document needs a new Parser.
class Parser {
public:
    Parser(AttachmentLoader& loader, float scale, std::string& error) : _loader(loader), _scale(scale), _r(error) {}

    SkeletonData* run(const std::string& source) {
        rapidjson::Document doc;
        std::string reason;
        // parse overwrites its error string, so the reason is collected apart and then handed to
        // the Reader, which keeps the first message.
        if (!json::parse(source, doc, SkeletonJson::kMaxDepth, reason)) return failNull(reason);
        // Refuses NaN and infinity; a zero or negative scale gets through.
        if (!std::isfinite(_scale)) return failNull("scale must be a finite number");
        std::string format;
        if (!_r.reqString(doc, "format", format, "skeleton")) return nullptr;
        if (format != "skel-json-1") return failNull("unknown format " + quoted(format));
        _data.reset(new (std::nothrow) SkeletonData());
        if (!_data) return failNull("out of memory");

        float width = 0, height = 0;
        if (!_r.optFloat(doc, "width", width, "skeleton") || !_r.optFloat(doc, "height", height, "skeleton")) {
            return nullptr;
        }
        // Width and height take the same scale as positions, so proportions hold: 200 at scale 0.5
        // becomes 100.
        if (!scaled(width, "skeleton: width") || !scaled(height, "skeleton: height")) return nullptr;
        _data->setWidth(width);
        _data->setHeight(height);

        // The order is a chain of dependencies: slots name bones, skins name slots, and animations
        // name bones, slots, skins and events. Moving a section ahead of one it refers to would
        // make valid names fail as undefined.
        if (!readBones(doc) || !readSlots(doc) || !readSkins(doc) || !readEvents(doc) || !readAnimations(doc)) {
            return nullptr;
        }
        // Ownership passes to the caller here; until then the unique_ptr deletes everything on
        // failure.
        return _data.release();
    }

private:
    // Lets run, which returns a pointer, record a message and leave in one statement.
    SkeletonData* failNull(const std::string& message) {
        _r.fail(message);
        return nullptr;
    }

    // Scales in place and checks afterwards, since a finite value can overflow: 3e38 at scale 2
    // becomes infinite. After a failure v holds that product, so the caller must stop.
    bool scaled(float& v, const std::string& where) {
        v *= _scale;
        return std::isfinite(v) || _r.fail(where + " is out of range");
    }

    // A missing list is within the limit. Callers test this before their loop, so an oversized
    // list is refused before an item is made from it.
    bool readCount(const Value* list, int limit, const char* what) {
        if (list && list->Size() > static_cast<rapidjson::SizeType>(limit)) {
            return _r.fail(std::string("more than ") + std::to_string(limit) + " " + what);
        }
        return true;
    }

    // Parents must be listed before their children, and the first bone is the one root. That gives
    // each bone a higher index than its parent, which Skeleton needs to build and update bones in
    // a single pass.
    bool readBones(const Value& root) {
        const Value* bones = nullptr;
        if (!_r.optArray(root, "bones", bones, "skeleton") || !readCount(bones, SkeletonJson::kMaxBones, "bones")) {
            return false;
        }
        if (!bones) return true;
        for (rapidjson::SizeType i = 0; i < bones->Size(); ++i) {
            const Value& b = (*bones)[i];
            // The label uses the index until the name has been read, then switches to the name so
            // that later messages are easier to place.
            std::string where = "bones[" + std::to_string(i) + "]";
            if (!b.IsObject()) return _r.fail(where + " must be an object");
            std::string name, parentName;
            if (!_r.reqString(b, "name", name, where) || !_r.optString(b, "parent", parentName, where)) return false;
            where = "bone " + quoted(name);
            // Name lookups return the first match, so a second bone with this name could not be
            // reached by name.
            if (_data->findBone(name)) return _r.fail(where + " is defined twice");
            BoneData* parent = nullptr;
            if (i == 0 && !parentName.empty()) return _r.fail(where + ": the first bone must be the root");
            if (i > 0) {
                if (parentName.empty()) return _r.fail(where + ": parent is missing (only the first bone is a root)");
                parent = _data->findBone(parentName);
                // Also stops a bone that names itself as parent, because it is added only after
                // this lookup.
                if (!parent) return _r.fail(where + ": parent " + quoted(parentName) + " is not defined before it");
            }
            BoneData* bone = _data->addBone(name, parent);
            if (!bone) return _r.fail("out of memory");
            // These are the values an absent member leaves in place: no shift, turn or shear, and
            // a scale of 1.
            float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
            // Just x and y are lengths and take the import scale; angles and scale factors stay as
            // written.
            if (!_r.optFloat(b, "x", x, where) || !_r.optFloat(b, "y", y, where) ||
                !_r.optFloat(b, "rotation", rotation, where) || !_r.optFloat(b, "scaleX", scaleX, where) ||
                !_r.optFloat(b, "scaleY", scaleY, where) || !_r.optFloat(b, "shearX", shearX, where) ||
                !_r.optFloat(b, "shearY", shearY, where) || !scaled(x, where + ": x") || !scaled(y, where + ": y")) {
                return false;
            }
            bone->setX(x);
            bone->setY(y);
            bone->setRotation(rotation);
            bone->setScaleX(scaleX);
            bone->setScaleY(scaleY);
            bone->setShearX(shearX);
            bone->setShearY(shearY);
        }
        return true;
    }

    // Name and bone are required, the rest is optional. The attachment name is stored without
    // being looked up, because the skins that define attachments are read later.
    bool readSlots(const Value& root) {
        const Value* slots = nullptr;
        if (!_r.optArray(root, "slots", slots, "skeleton") || !readCount(slots, SkeletonJson::kMaxSlots, "slots")) {
            return false;
        }
        if (!slots) return true;
        for (rapidjson::SizeType i = 0; i < slots->Size(); ++i) {
            const Value& s = (*slots)[i];
            std::string where = "slots[" + std::to_string(i) + "]";
            if (!s.IsObject()) return _r.fail(where + " must be an object");
            std::string name, boneName, color, dark, attachment, blend = "normal";
            if (!_r.reqString(s, "name", name, where)) return false;
            where = "slot " + quoted(name);
            if (!_r.reqString(s, "bone", boneName, where) || !_r.optString(s, "color", color, where) ||
                !_r.optString(s, "dark", dark, where) || !_r.optString(s, "attachment", attachment, where) ||
                !_r.optString(s, "blend", blend, where)) {
                return false;
            }
            if (_data->findSlot(name)) return _r.fail(where + " is defined twice");
            BoneData* bone = _data->findBone(boneName);
            if (!bone) return _r.fail(where + ": bone " + quoted(boneName) + " is not defined");
            SlotData* slot = _data->addSlot(name, bone);
            if (!slot) return _r.fail("out of memory");
            Color c;
            // An absent or empty color makes no call, so the slot keeps the color its SlotData was
            // created with.
            if (!color.empty()) {
                if (!Color::parse(color, c)) return _r.fail(where + ": color must be \"rrggbbaa\"");
                slot->setColor(c);
            }
            if (!dark.empty()) {
                // Eight digits pass here too, but the alpha is replaced by 1: "ff000080" and
                // "ff0000" give the same dark color.
                if (!Color::parse(dark, c, true)) return _r.fail(where + ": dark must be \"rrggbb\"");
                slot->setDarkColor(Color(c.r, c.g, c.b, 1));
            }
            slot->setAttachmentName(attachment);
            // blend starts as "normal", so an absent member ends up here. An unknown word fails
            // the read and doesn't fall back to a default.
            if (blend == "normal") slot->setBlendMode(BlendMode::Normal);
            else if (blend == "additive") slot->setBlendMode(BlendMode::Additive);
            else if (blend == "multiply") slot->setBlendMode(BlendMode::Multiply);
            else if (blend == "screen") slot->setBlendMode(BlendMode::Screen);
            else return _r.fail(where + ": unknown blend " + quoted(blend));
        }
        return true;
    }

    // x, y pairs of at least a triangle.
    bool readVertices(const Value& a, const char* name, bool scale, std::vector<float>& out, const std::string& where) {
        const Value* list = nullptr;
        if (!_r.optArray(a, name, list, where)) return false;
        // optArray accepts an absent member, but an attachment of this kind can't do without the
        // list.
        if (!list) return _r.fail(where + ": " + name + " is missing");
        // Counts are tested after the values have been read: 6 passes, 7 fails as odd and 4 fails
        // as too few.
        return readFloats(*list, scale, out, where + ": " + name) &&
               ((out.size() % 2 == 0 && out.size() >= 6) ||
                _r.fail(where + ": " + name + " must hold x, y pairs of at least three points"));
    }

    // Accepts any count up to the cap, even zero, and leaves rules about pairs to the caller. With
    // scale set, each value also goes through scaled. A failure can leave out partly filled.
    bool readFloats(const Value& list, bool scale, std::vector<float>& out, const std::string& where) {
        if (list.Size() > static_cast<rapidjson::SizeType>(SkeletonJson::kMaxVertexValues)) {
            return _r.fail(where + " holds more than " + std::to_string(SkeletonJson::kMaxVertexValues) + " values");
        }
        // The cap above bounds this allocation.
        out.resize(list.Size());
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
            if (!_r.toFloat(list[i], out[i], where + "[" + std::to_string(i) + "]")) return false;
            if (scale && !scaled(out[i], where)) return false;
        }
        return true;
    }

    // Skins are an array; inside each, attachments is an object keyed by slot name, and each
    // slot's object is keyed by attachment name. A skin without attachments is valid and stays
    // empty.
    bool readSkins(const Value& root) {
        const Value* skins = nullptr;
        if (!_r.optArray(root, "skins", skins, "skeleton") || !readCount(skins, SkeletonJson::kMaxSkins, "skins")) {
            return false;
        }
        if (!skins) return true;
        for (rapidjson::SizeType i = 0; i < skins->Size(); ++i) {
            const Value& s = (*skins)[i];
            std::string where = "skins[" + std::to_string(i) + "]";
            if (!s.IsObject()) return _r.fail(where + " must be an object");
            std::string name;
            if (!_r.reqString(s, "name", name, where)) return false;
            where = "skin " + quoted(name);
            if (_data->findSkin(name)) return _r.fail(where + " is defined twice");
            Skin* skin = _data->addSkin(name);
            if (!skin) return _r.fail("out of memory");
            const Value* slots = nullptr;
            if (!_r.optObject(s, "attachments", slots, where)) return false;
            if (!slots) continue;
            for (auto it = slots->MemberBegin(); it != slots->MemberEnd(); ++it) {
                const std::string slotName = json::text(it->name);
                const std::string slotWhere = where + " slot " + quoted(slotName);
                const int slotIndex = _data->findSlotIndex(slotName);
                // Slot names must match slots read earlier; the index found here is the key under
                // which the skin stores the attachment.
                if (slotIndex < 0) return _r.fail(slotWhere + " is not defined");
                if (!it->value.IsObject()) return _r.fail(slotWhere + " must be an object");
                for (auto at = it->value.MemberBegin(); at != it->value.MemberEnd(); ++at) {
                    const std::string attName = json::text(at->name);
                    if (!readAttachment(*skin, slotIndex, attName, at->value, slotWhere + " attachment " + quoted(attName))) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // Reads the members shared by all types, then branches on type. In each branch the checks on
    // the JSON come before the loader call, and the new attachment goes straight to
    // adoptAttachment, so nothing that can fail the read happens while it has no holder.
    bool readAttachment(Skin& skin, int slotIndex, const std::string& name, const Value& a, const std::string& where) {
        if (!a.IsObject()) return _r.fail(where + " must be an object");
        // The count runs across all skins. Using >= refuses the next attachment once the cap is
        // reached.
        if (_data->getAttachmentCount() >= static_cast<std::size_t>(SkeletonJson::kMaxAttachments)) {
            return _r.fail("more than " + std::to_string(SkeletonJson::kMaxAttachments) + " attachments");
        }
        // An absent type means "region", and an absent path means the attachment's own name.
        // Region and mesh loaders get both name and path.
        std::string type = "region", path = name, color;
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
        // These reads happen before the type is looked at, so a malformed x fails even for a
        // clipping attachment, which doesn't use it.
        if (!_r.optString(a, "type", type, where) || !_r.optString(a, "path", path, where) ||
            !_r.optString(a, "color", color, where) || !_r.optFloat(a, "x", x, where) || !_r.optFloat(a, "y", y, where) ||
            !_r.optFloat(a, "rotation", rotation, where) || !_r.optFloat(a, "scaleX", scaleX, where) ||
            !_r.optFloat(a, "scaleY", scaleY, where) || !_r.optFloat(a, "width", width, where) ||
            !_r.optFloat(a, "height", height, where) || !scaled(x, where + ": x") || !scaled(y, where + ": y") ||
            !scaled(width, where + ": width") || !scaled(height, where + ": height")) {
            return false;
        }
        Color c;
        if (!color.empty() && !Color::parse(color, c)) return _r.fail(where + ": color must be \"rrggbbaa\"");

        if (type == "region") {
            RegionAttachment* region = _loader.newRegionAttachment(skin, name, path);
            if (!region) return _r.fail(where + ": " + loaderError("region not made"));
            _data->adoptAttachment(region);
            region->setPath(path);
            region->setX(x);
            region->setY(y);
            region->setRotation(rotation);
            region->setScaleX(scaleX);
            region->setScaleY(scaleY);
            region->setWidth(width);
            region->setHeight(height);
            region->setColor(c);
            // Size, scale, rotation and position feed the corner calculation, so this has to
            // follow the setters; otherwise the corners would still reflect earlier values.
            region->updateOffset();
            skin.setAttachment(slotIndex, name, region);
            return true;
        }
        if (type == "mesh") {
            std::vector<float> vertices, uvs;
            // Vertices are lengths and are scaled. UVs are relative to the region and must stay as
            // written.
            if (!readVertices(a, "vertices", true, vertices, where) || !readVertices(a, "uvs", false, uvs, where)) {
                return false;
            }
            // Each vertex has one x, y pair and one u, v pair, so four vertices mean eight values
            // in both lists.
            if (uvs.size() != vertices.size()) return _r.fail(where + ": uvs must match the vertices");
            const Value* list = nullptr;
            if (!_r.optArray(a, "triangles", list, where)) return false;
            if (!list) return _r.fail(where + ": triangles is missing");
            // Three indices make a triangle: 3 and 6 pass, 0 and 4 fail. The list shares its cap
            // with the vertex values.
            if (list->Size() < 3 || list->Size() % 3 != 0 ||
                list->Size() > static_cast<rapidjson::SizeType>(SkeletonJson::kMaxVertexValues)) {
                return _r.fail(where + ": triangles must be whole triangles");
            }
            // Triangle indices count points, not floats: 8 values are 4 points, so indices 0 to 3
            // are valid.
            const int vertexCount = static_cast<int>(vertices.size() / 2);
            std::vector<uint16_t> triangles(list->Size());
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                const Value& t = (*list)[i];
                if (!t.IsInt() || t.GetInt() < 0 || t.GetInt() >= vertexCount) {
                    return _r.fail(where + ": triangles[" + std::to_string(i) + "] is not a vertex index");
                }
                // The range check above keeps negatives out. The value survives the cast as long
                // as vertexCount is at most 65536, which matters if kMaxVertexValues is ever
                // raised.
                triangles[i] = static_cast<uint16_t>(t.GetInt());
            }
            MeshAttachment* mesh = _loader.newMeshAttachment(skin, name, path);
            if (!mesh) return _r.fail(where + ": " + loaderError("mesh not made"));
            _data->adoptAttachment(mesh);
            mesh->setPath(path);
            // The vectors are moved from here on, so anything needed from them, such as
            // vertexCount, must be taken earlier.
            mesh->setVertices(std::move(vertices));
            mesh->setRegionUVs(std::move(uvs));
            mesh->setTriangles(std::move(triangles));
            mesh->setWidth(width);
            mesh->setHeight(height);
            mesh->setColor(c);
            skin.setAttachment(slotIndex, name, mesh);
            return true;
        }
        if (type == "clipping") {
            std::vector<float> vertices;
            std::string end;
            if (!readVertices(a, "vertices", true, vertices, where) || !_r.optString(a, "end", end, where)) return false;
            SlotData* endSlot = nullptr;
            // An absent or empty end leaves endSlot null. A given name may refer to any slot,
            // since all slots have been read by now.
            if (!end.empty()) {
                endSlot = _data->findSlot(end);
                if (!endSlot) return _r.fail(where + ": end slot " + quoted(end) + " is not defined");
            }
            ClippingAttachment* clip = _loader.newClippingAttachment(skin, name);
            if (!clip) return _r.fail(where + ": " + loaderError("clipping not made"));
            _data->adoptAttachment(clip);
            clip->setVertices(std::move(vertices));
            clip->setEndSlot(endSlot);
            skin.setAttachment(slotIndex, name, clip);
            return true;
        }
        // Takes just the vertices; the shared members such as color and width were checked above
        // but aren't passed on.
        if (type == "boundingbox") {
            std::vector<float> vertices;
            if (!readVertices(a, "vertices", true, vertices, where)) return false;
            BoundingBoxAttachment* box = _loader.newBoundingBoxAttachment(skin, name);
            if (!box) return _r.fail(where + ": " + loaderError("bounding box not made"));
            _data->adoptAttachment(box);
            box->setVertices(std::move(vertices));
            skin.setAttachment(slotIndex, name, box);
            return true;
        }
        return _r.fail(where + ": unknown type " + quoted(type));
    }

    // Prefers the loader's own message and uses the fallback when it has none, so the failure
    // still says something.
    std::string loaderError(const char* fallback) const {
        return _loader.getError().empty() ? std::string(fallback) : _loader.getError();
    }

    // Defines the events and their default values. Animation keys refer to them by name and may
    // override the numbers and the string; the audio path is read here alone.
    bool readEvents(const Value& root) {
        const Value* events = nullptr;
        if (!_r.optArray(root, "events", events, "skeleton") || !readCount(events, SkeletonJson::kMaxEvents, "events")) {
            return false;
        }
        if (!events) return true;
        for (rapidjson::SizeType i = 0; i < events->Size(); ++i) {
            const Value& e = (*events)[i];
            std::string where = "events[" + std::to_string(i) + "]";
            if (!e.IsObject()) return _r.fail(where + " must be an object");
            std::string name;
            if (!_r.reqString(e, "name", name, where)) return false;
            where = "event " + quoted(name);
            if (_data->findEvent(name)) return _r.fail(where + " is defined twice");
            int intValue = 0;
            // An event without these members plays no part in changing them: volume stays at 1 and
            // balance at 0.
            float floatValue = 0, volume = 1, balance = 0;
            std::string stringValue, audio;
            if (!_r.optInt(e, "int", intValue, where) || !_r.optFloat(e, "float", floatValue, where) ||
                !_r.optString(e, "string", stringValue, where) || !_r.optString(e, "audio", audio, where) ||
                !_r.optFloat(e, "volume", volume, where) || !_r.optFloat(e, "balance", balance, where)) {
                return false;
            }
            EventData* data = _data->addEvent(name);
            if (!data) return _r.fail("out of memory");
            data->setIntValue(intValue);
            data->setFloatValue(floatValue);
            data->setStringValue(stringValue);
            data->setAudioPath(audio);
            data->setVolume(volume);
            data->setBalance(balance);
        }
        return true;
    }

    bool readAnimations(const Value& root) {
        const Value* animations = nullptr;
        if (!_r.optObject(root, "animations", animations, "skeleton")) return false;
        if (!animations) return true;
        // Animations are members of an object, not items of an array, so readCount doesn't fit and
        // the cap is tested on the member count.
        if (animations->MemberCount() > static_cast<rapidjson::SizeType>(SkeletonJson::kMaxAnimations)) {
            return _r.fail("more than " + std::to_string(SkeletonJson::kMaxAnimations) + " animations");
        }
        for (auto it = animations->MemberBegin(); it != animations->MemberEnd(); ++it) {
            const std::string name = json::text(it->name);
            // rapidjson keeps repeated member names, so two animations with the same name do reach
            // this check.
            if (_data->findAnimation(name)) return _r.fail("animation " + quoted(name) + " is defined twice");
            if (!readAnimation(name, it->value)) return false;
        }
        return true;
    }

    // ---- keys

    // An array of keys, or null when absent; fails past the key cap before anything is allocated.
    bool keyList(const Value& parent, const char* name, const Value*& out, const std::string& where) {
        if (!_r.optArray(parent, name, out, where)) return false;
        if (!out) return true;
        // The total runs over all animations in the document, so many small lists can hit the cap
        // together: after 400 keys, a list of 700 is tested as 1100.
        _keys += static_cast<long>(out->Size());
        if (_keys > SkeletonJson::kMaxKeys) {
            return _r.fail("more than " + std::to_string(SkeletonJson::kMaxKeys) + " keys");
        }
        // An empty array is turned into an absent one, so callers don't create a timeline with
        // zero frames.
        if (out->Size() == 0) out = nullptr;
        return true;
    }

    // Progress through one key list. Each list starts with a fresh cursor, so its times may begin
    // at 0 again whatever the previous list reached.
    struct KeyCursor {
        float lastTime = 0;
        rapidjson::SizeType index = 0;
    };

    // Time and curve of a key, in order after the previous one.
    bool keyHeader(const Value& key, KeyCursor& cursor, float& time, bool& stepped, const std::string& where) {
        if (!key.IsObject()) return _r.fail(where + " must be an object");
        // A key without a time counts as time 0, so it is accepted only while the keys before it
        // are at 0 as well.
        time = 0;
        std::string curve = "linear";
        if (!_r.optFloat(key, "time", time, where) || !_r.optString(key, "curve", curve, where)) return false;
        if (time < 0) return _r.fail(where + ": time must not be negative");
        // Equal times are allowed: 0, 0.5, 0.5 passes, while 0, 0.5, 0.4 fails at the third key.
        if (cursor.index > 0 && time < cursor.lastTime) return _r.fail(where + ": keys out of time order");
        if (curve == "stepped") stepped = true;
        else if (curve == "linear") stepped = false;
        else return _r.fail(where + ": unknown curve " + quoted(curve));
        cursor.lastTime = time;
        ++cursor.index;
        // Tracks the latest key across all timelines of the animation; readAnimation uses it as
        // the duration when none is given.
        _maxTime = std::max(_maxTime, time);
        return true;
    }

    // Insists on exactly count entries but leaves their types to the caller, because they can be
    // numbers, names or colors. The null result comes with a recorded message.
    const Value* keyValues(const Value& key, rapidjson::SizeType count, const std::string& where) {
        const Value* values = json::member(key, "values");
        if (!values) {
            _r.fail(where + ": values is missing");
            return nullptr;
        }
        if (!values->IsArray() || values->Size() != count) {
            _r.fail(where + ": values must be an array of " + std::to_string(count));
            return nullptr;
        }
        return values;
    }

    // The caller provides room for count floats. A failure part way leaves the earlier entries
    // already written.
    bool numberValues(const Value& key, int count, float* out, const std::string& where) {
        const Value* values = keyValues(key, static_cast<rapidjson::SizeType>(count), where);
        if (!values) return false;
        for (int i = 0; i < count; ++i) {
            if (!_r.toFloat((*values)[static_cast<rapidjson::SizeType>(i)], out[i], where + ": values[" + std::to_string(i) + "]")) {
                return false;
            }
        }
        return true;
    }

    // With alphaOptional, six and eight digits both pass, though the message names just the short
    // form.
    bool colorValue(const Value& v, bool alphaOptional, Color& out, const std::string& where) {
        if (!v.IsString() || !Color::parse(json::text(v), out, alphaOptional)) {
            return _r.fail(where + (alphaOptional ? " must be \"rrggbb\"" : " must be \"rrggbbaa\""));
        }
        return true;
    }

    // Fills a timeline that was created with a frame for each key in list. It suits timelines
    // whose keys hold a fixed row of numbers; attachment, color, deform, event and draw order keys
    // have loops of their own.
    template <class T>
    bool curveKeys(const Value& list, T* timeline, int count, bool scaleValues, const std::string& where) {
        KeyCursor cursor;
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
            const std::string keyWhere = where + "[" + std::to_string(i) + "]";
            float time;
            bool stepped;
            // Sets the upper limit for count: a timeline with more than eight values per key would
            // write past this array.
            float values[8] = {};
            if (!keyHeader(list[i], cursor, time, stepped, keyWhere) || !numberValues(list[i], count, values, keyWhere)) {
                return false;
            }
            // scaleValues is part of the loop condition, so the loop does nothing for timelines
            // without lengths. Translate is the one that asks for scaling.
            for (int k = 0; scaleValues && k < count; ++k) {
                if (!scaled(values[k], keyWhere)) return false;
            }
            // Reached after the header and all values have passed, so the timeline gets finite
            // numbers in time order.
            timeline->setFrameValues(static_cast<int>(i), time, values);
            timeline->setStepped(static_cast<int>(i), stepped);
        }
        return true;
    }

    // Reads one named key list of a path constraint. _constraint must already hold the
    // constraint's name, because the index is looked up from that field and not from a parameter.
    template <class T>
    bool constraintTimelines(Animation& animation, const Value& object, const char* kind, const char* name,
                             const std::string& where) {
        const Value* list = nullptr;
        if (!keyList(object, name, list, where)) return false;
        if (!list) return true;
        // The same kind and name give the same index again, so position, spacing and mix of one
        // path share it.
        auto* timeline = new T(static_cast<int>(list->Size()), _data->constraintIndex(kind, _constraint));
        // Added before the keys are read, so that a bad key doesn't leave the timeline without a
        // holder.
        animation.addTimeline(timeline);
        return curveKeys(*list, timeline, T::kValues, false, where + " " + name);
    }

    // Registers the animation first and then fills it section by section. A failure part way
    // leaves it incomplete, but run then discards the whole SkeletonData with it.
    bool readAnimation(const std::string& name, const Value& a) {
        const std::string where = "animation " + quoted(name);
        if (!a.IsObject()) return _r.fail(where + " must be an object");
        auto* animation = new (std::nothrow) Animation(name, 0);
        if (!animation) return _r.fail("out of memory");
        _data->addAnimation(animation);
        // Reset for each animation, or a long one read earlier would stretch the duration of this
        // one.
        _maxTime = 0;

        const Value* bones = nullptr;
        if (!_r.optObject(a, "bones", bones, where)) return false;
        for (auto it = orEmpty(bones).MemberBegin(); it != orEmpty(bones).MemberEnd(); ++it) {
            const std::string boneName = json::text(it->name);
            const std::string boneWhere = where + " bone " + quoted(boneName);
            const int boneIndex = _data->findBoneIndex(boneName);
            if (boneIndex < 0) return _r.fail(boneWhere + " is not defined");
            if (!it->value.IsObject()) return _r.fail(boneWhere + " must be an object");
            // The number is the count of values per key: one for rotate, two for the others.
            // Translate alone passes true, as its values are lengths and take the import scale.
            if (!boneTimeline<RotateTimeline>(*animation, it->value, "rotate", boneIndex, 1, false, boneWhere) ||
                !boneTimeline<TranslateTimeline>(*animation, it->value, "translate", boneIndex, 2, true, boneWhere) ||
                !boneTimeline<ScaleTimeline>(*animation, it->value, "scale", boneIndex, 2, false, boneWhere) ||
                !boneTimeline<ShearTimeline>(*animation, it->value, "shear", boneIndex, 2, false, boneWhere)) {
                return false;
            }
        }

        const Value* slots = nullptr;
        if (!_r.optObject(a, "slots", slots, where)) return false;
        for (auto it = orEmpty(slots).MemberBegin(); it != orEmpty(slots).MemberEnd(); ++it) {
            const std::string slotName = json::text(it->name);
            const std::string slotWhere = where + " slot " + quoted(slotName);
            const int slotIndex = _data->findSlotIndex(slotName);
            if (slotIndex < 0) return _r.fail(slotWhere + " is not defined");
            if (!it->value.IsObject()) return _r.fail(slotWhere + " must be an object");
            if (!slotTimelines(*animation, it->value, slotIndex, slotWhere)) return false;
        }

        if (!readDeform(*animation, a, where) || !readEventKeys(*animation, a, where) ||
            !readDrawOrder(*animation, a, where)) {
            return false;
        }

        // These kinds hold their keys directly, without a named list below the constraint. keyList
        // looks lists up by name, so its key count and its skipping of empty lists are repeated
        // here.
        for (const char* kind : {"ik", "transform"}) {
            const Value* constraints = nullptr;
            if (!_r.optObject(a, kind, constraints, where)) return false;
            for (auto it = orEmpty(constraints).MemberBegin(); it != orEmpty(constraints).MemberEnd(); ++it) {
                _constraint = json::text(it->name);
                const std::string cWhere = where + " " + kind + " " + quoted(_constraint);
                // The constraint's keys sit directly under its name.
                const Value* list = &it->value;
                if (!list->IsArray()) return _r.fail(cWhere + " must be an array");
                _keys += static_cast<long>(list->Size());
                if (_keys > SkeletonJson::kMaxKeys) {
                    return _r.fail("more than " + std::to_string(SkeletonJson::kMaxKeys) + " keys");
                }
                // Skipped before constraintIndex is called, so an empty list doesn't register the
                // constraint's name.
                if (list->Size() == 0) continue;
                const int index = _data->constraintIndex(kind, _constraint);
                if (std::string(kind) == "ik") {
                    auto* timeline = new IkConstraintTimeline(static_cast<int>(list->Size()), index);
                    animation->addTimeline(timeline);
                    if (!curveKeys(*list, timeline, IkConstraintTimeline::kValues, false, cWhere)) return false;
                } else {
                    auto* timeline = new TransformConstraintTimeline(static_cast<int>(list->Size()), index);
                    animation->addTimeline(timeline);
                    if (!curveKeys(*list, timeline, TransformConstraintTimeline::kValues, false, cWhere)) return false;
                }
            }
        }

        const Value* paths = nullptr;
        if (!_r.optObject(a, "path", paths, where)) return false;
        // A path constraint is an object with up to three lists, position, spacing and mix; each
        // may be absent.
        for (auto it = orEmpty(paths).MemberBegin(); it != orEmpty(paths).MemberEnd(); ++it) {
            _constraint = json::text(it->name);
            const std::string pWhere = where + " path " + quoted(_constraint);
            if (!it->value.IsObject()) return _r.fail(pWhere + " must be an object");
            if (!constraintTimelines<PathConstraintPositionTimeline>(*animation, it->value, "path", "position", pWhere) ||
                !constraintTimelines<PathConstraintSpacingTimeline>(*animation, it->value, "path", "spacing", pWhere) ||
                !constraintTimelines<PathConstraintMixTimeline>(*animation, it->value, "path", "mix", pWhere)) {
                return false;
            }
        }

        // Defaults to the latest key time: keys ending at 1.5 give 1.5 unless the file sets a
        // duration. A given value may be shorter than the last key.
        float duration = _maxTime;
        if (!_r.optFloat(a, "duration", duration, where)) return false;
        if (duration < 0) return _r.fail(where + ": duration must not be negative");
        animation->setDuration(duration);
        return true;
    }

    // An absent or empty list is a success that adds no timeline. T must be constructible from a
    // frame count and a bone index, and offer the two setters curveKeys calls.
    template <class T>
    bool boneTimeline(Animation& animation, const Value& bone, const char* name, int boneIndex, int count,
                      bool scaleValues, const std::string& where) {
        const Value* list = nullptr;
        if (!keyList(bone, name, list, where)) return false;
        if (!list) return true;
        auto* timeline = new T(static_cast<int>(list->Size()), boneIndex);
        animation.addTimeline(timeline);
        return curveKeys(*list, timeline, count, scaleValues, where + " " + name);
    }

    // Reads the attachment, color and twoColor lists in turn. They share the variable list, which
    // works because each keyList call overwrites it, with null when that list is absent.
    bool slotTimelines(Animation& animation, const Value& slot, int slotIndex, const std::string& where) {
        const Value* list = nullptr;
        if (!keyList(slot, "attachment", list, where)) return false;
        if (list) {
            auto* timeline = new AttachmentTimeline(static_cast<int>(list->Size()), slotIndex);
            animation.addTimeline(timeline);
            KeyCursor cursor;
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                const std::string keyWhere = where + " attachment[" + std::to_string(i) + "]";
                float time;
                bool stepped;
                if (!keyHeader((*list)[i], cursor, time, stepped, keyWhere)) return false;
                const Value* values = keyValues((*list)[i], 1, keyWhere);
                if (!values) return false;
                const Value& v = (*values)[0];
                if (!v.IsNull() && !v.IsString()) return _r.fail(keyWhere + ": values[0] must be a name or null");
                // JSON null is stored as an empty name, the same form Skeleton::setAttachment
                // takes for no attachment.
                timeline->setFrame(static_cast<int>(i), time, v.IsNull() ? std::string() : json::text(v));
                timeline->setStepped(static_cast<int>(i), stepped);
            }
        }
        if (!keyList(slot, "color", list, where)) return false;
        if (list) {
            auto* timeline = new ColorTimeline(static_cast<int>(list->Size()), slotIndex);
            animation.addTimeline(timeline);
            KeyCursor cursor;
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                const std::string keyWhere = where + " color[" + std::to_string(i) + "]";
                float time;
                bool stepped;
                Color c;
                if (!keyHeader((*list)[i], cursor, time, stepped, keyWhere)) return false;
                const Value* values = keyValues((*list)[i], 1, keyWhere);
                if (!values || !colorValue((*values)[0], false, c, keyWhere + ": values[0]")) return false;
                timeline->setFrame(static_cast<int>(i), time, c);
                timeline->setStepped(static_cast<int>(i), stepped);
            }
        }
        if (!keyList(slot, "twoColor", list, where)) return false;
        if (list) {
            auto* timeline = new TwoColorTimeline(static_cast<int>(list->Size()), slotIndex);
            animation.addTimeline(timeline);
            KeyCursor cursor;
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                const std::string keyWhere = where + " twoColor[" + std::to_string(i) + "]";
                float time;
                bool stepped;
                Color light, dark;
                if (!keyHeader((*list)[i], cursor, time, stepped, keyWhere)) return false;
                const Value* values = keyValues((*list)[i], 2, keyWhere);
                // The light color needs all eight digits, while the dark one may leave out its
                // alpha.
                if (!values || !colorValue((*values)[0], false, light, keyWhere + ": values[0]") ||
                    !colorValue((*values)[1], true, dark, keyWhere + ": values[1]")) {
                    return false;
                }
                timeline->setFrame(static_cast<int>(i), time, light, dark);
                timeline->setStepped(static_cast<int>(i), stepped);
            }
        }
        return true;
    }

    // The section nests by skin, slot and attachment name, with an array of keys at the bottom. It
    // looks up finished attachments, so skins have to be read before animations.
    bool readDeform(Animation& animation, const Value& a, const std::string& where) {
        const Value* skins = nullptr;
        if (!_r.optObject(a, "deform", skins, where)) return false;
        if (!skins) return true;
        for (auto s = skins->MemberBegin(); s != skins->MemberEnd(); ++s) {
            const std::string skinName = json::text(s->name);
            const std::string skinWhere = where + " deform skin " + quoted(skinName);
            Skin* skin = _data->findSkin(skinName);
            if (!skin) return _r.fail(skinWhere + " is not defined");
            if (!s->value.IsObject()) return _r.fail(skinWhere + " must be an object");
            for (auto sl = s->value.MemberBegin(); sl != s->value.MemberEnd(); ++sl) {
                const std::string slotName = json::text(sl->name);
                const std::string slotWhere = skinWhere + " slot " + quoted(slotName);
                const int slotIndex = _data->findSlotIndex(slotName);
                if (slotIndex < 0) return _r.fail(slotWhere + " is not defined");
                if (!sl->value.IsObject()) return _r.fail(slotWhere + " must be an object");
                for (auto at = sl->value.MemberBegin(); at != sl->value.MemberEnd(); ++at) {
                    const std::string attName = json::text(at->name);
                    const std::string attWhere = slotWhere + " attachment " + quoted(attName);
                    // Asks the named skin directly, without falling back to the default skin.
                    // dynamic_cast gives null for a missing attachment as well as for one of
                    // another class, so both cases end in the same message.
                    auto* target = dynamic_cast<VertexAttachment*>(skin->getAttachment(slotIndex, attName));
                    if (!target) return _r.fail(attWhere + " is not a vertex attachment of that skin");
                    if (!at->value.IsArray()) return _r.fail(attWhere + " must be an array");
                    const Value* list = &at->value;
                    // The array sits directly under the attachment's name, so the key cap is
                    // counted here and not through keyList.
                    _keys += static_cast<long>(list->Size());
                    if (_keys > SkeletonJson::kMaxKeys) {
                        return _r.fail("more than " + std::to_string(SkeletonJson::kMaxKeys) + " keys");
                    }
                    if (list->Size() == 0) continue;
                    auto* timeline = new DeformTimeline(static_cast<int>(list->Size()), slotIndex, target);
                    animation.addTimeline(timeline);
                    // Counts floats, not points, because offsets are stored separately for x and
                    // y.
                    const std::size_t vertexValues = target->getVertices().size();
                    KeyCursor cursor;
                    for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                        const std::string keyWhere = attWhere + "[" + std::to_string(i) + "]";
                        const Value& key = (*list)[i];
                        float time;
                        bool stepped;
                        int offset = 0;
                        if (!keyHeader(key, cursor, time, stepped, keyWhere) || !_r.optInt(key, "offset", offset, keyWhere)) {
                            return false;
                        }
                        const Value* values = json::member(key, "values");
                        if (!values || !values->IsArray()) return _r.fail(keyWhere + ": values must be an array");
                        std::vector<float> given;
                        // Offsets are lengths like the vertices they move, so they take the same
                        // scale.
                        if (!readFloats(*values, true, given, keyWhere + ": values")) return false;
                        // The sign is tested first because the cast would turn -2 into a huge
                        // number. With 8 vertex values, offset 4 and 4 given values fit exactly,
                        // while offset 6 with 4 values would end at 10 and fails.
                        if (offset < 0 || static_cast<std::size_t>(offset) + given.size() > vertexValues) {
                            return _r.fail(keyWhere + ": offsets reach past the attachment's vertices");
                        }
                        // A key may list just the run of values that changes, and the rest stay
                        // zero. For 6 vertex values at scale 1, offset 2 with values 5 and 6 gives
                        // 0, 0, 5, 6, 0, 0.
                        std::vector<float> offsets(vertexValues, 0.0f);
                        std::copy(given.begin(), given.end(), offsets.begin() + offset);
                        timeline->setFrame(static_cast<int>(i), time, std::move(offsets));
                        timeline->setStepped(static_cast<int>(i), stepped);
                    }
                }
            }
        }
        return true;
    }

    // Each key gets an Event of its own, tied to the EventData it names, which must have been
    // defined in the events section.
    bool readEventKeys(Animation& animation, const Value& a, const std::string& where) {
        const Value* list = nullptr;
        if (!keyList(a, "events", list, where)) return false;
        if (!list) return true;
        auto* timeline = new EventTimeline(static_cast<int>(list->Size()));
        animation.addTimeline(timeline);
        KeyCursor cursor;
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            const std::string keyWhere = where + " events[" + std::to_string(i) + "]";
            const Value& key = (*list)[i];
            float time;
            bool stepped;
            std::string name;
            if (!keyHeader(key, cursor, time, stepped, keyWhere) || !_r.reqString(key, "name", name, keyWhere)) {
                return false;
            }
            EventData* data = _data->findEvent(name);
            if (!data) return _r.fail(keyWhere + ": event " + quoted(name) + " is not defined");
            // Loaded with the event's defaults first; the optional reads then overwrite just what
            // the key contains. A key without a volume thus uses the volume of its EventData.
            int intValue = data->getIntValue();
            float floatValue = data->getFloatValue(), volume = data->getVolume(), balance = data->getBalance();
            std::string stringValue = data->getStringValue();
            if (!_r.optInt(key, "int", intValue, keyWhere) || !_r.optFloat(key, "float", floatValue, keyWhere) ||
                !_r.optString(key, "string", stringValue, keyWhere) || !_r.optFloat(key, "volume", volume, keyWhere) ||
                !_r.optFloat(key, "balance", balance, keyWhere)) {
                return false;
            }
            // Created after all reads have passed, so a malformed key can't leave an Event without
            // a holder.
            auto* event = new (std::nothrow) Event(time, *data);
            if (!event) return _r.fail("out of memory");
            event->setIntValue(intValue);
            event->setFloatValue(floatValue);
            event->setStringValue(stringValue);
            event->setVolume(volume);
            event->setBalance(balance);
            timeline->setFrame(static_cast<int>(i), event);
        }
        return true;
    }

    // Each key lists slot names in drawing order and is stored as slot indices. Slots are complete
    // by this point, so slotCount is final.
    bool readDrawOrder(Animation& animation, const Value& a, const std::string& where) {
        const Value* list = nullptr;
        if (!keyList(a, "drawOrder", list, where)) return false;
        if (!list) return true;
        auto* timeline = new DrawOrderTimeline(static_cast<int>(list->Size()));
        animation.addTimeline(timeline);
        const std::size_t slotCount = _data->getSlots().size();
        KeyCursor cursor;
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            const std::string keyWhere = where + " drawOrder[" + std::to_string(i) + "]";
            const Value& key = (*list)[i];
            float time;
            bool stepped;
            if (!keyHeader(key, cursor, time, stepped, keyWhere)) return false;
            const Value* values = nullptr;
            if (!_r.optArray(key, "values", values, keyWhere)) return false;
            // Stays empty when the key has no values or an empty list, and is handed to the
            // timeline that way.
            std::vector<int> order;
            if (values && values->Size() > 0) {
                // The right count, with no repeats and no unknown names, means each slot occurs
                // exactly once. For slots a, b, c the names c, a, b become 2, 0, 1.
                if (values->Size() != slotCount) return _r.fail(keyWhere + ": values must name every slot once");
                std::vector<bool> seen(slotCount, false);
                for (rapidjson::SizeType k = 0; k < values->Size(); ++k) {
                    const Value& v = (*values)[k];
                    if (!v.IsString()) return _r.fail(keyWhere + ": values[" + std::to_string(k) + "] must be a slot name");
                    const int index = _data->findSlotIndex(json::text(v));
                    // The negative test must come first, as index is used to address seen right
                    // after it.
                    if (index < 0 || seen[static_cast<std::size_t>(index)]) {
                        return _r.fail(keyWhere + ": values must name every slot once");
                    }
                    seen[static_cast<std::size_t>(index)] = true;
                    order.push_back(index);
                }
            }
            timeline->setFrame(static_cast<int>(i), time, std::move(order));
        }
        return true;
    }

    // A reference to the caller's loader, which has to outlive the parser.
    AttachmentLoader& _loader;
    float _scale;
    // Writes into the error string given to the constructor, so messages reach SkeletonJson
    // without being passed back.
    json::Reader _r;
    std::unique_ptr<SkeletonData> _data;
    long _keys = 0;
    float _maxTime = 0;
    std::string _constraint;
};

} // namespace

// Makes a loader of its own for the atlas. If that allocation fails, _loader is null and
// readSkeletonData reports it. _loader is set from _ownLoader, so _ownLoader must be declared
// first in the class.
SkeletonJson::SkeletonJson(const Atlas* atlas)
    : _ownLoader(new (std::nothrow) AtlasAttachmentLoader(atlas)), _loader(_ownLoader.get()) {}

// Keeps just the pointer to the caller's loader, which must stay alive for as long as this object
// reads.
SkeletonJson::SkeletonJson(AttachmentLoader* loader) : _loader(loader) {}

SkeletonJson::~SkeletonJson() = default;

// Failures to find or read the file are logged at the end of this method. Once there is text,
// readSkeletonData takes over and logs its own failures, so one failed load gives one line here or
// there, not both.
SkeletonData* SkeletonJson::readSkeletonDataFile(const std::string& path, float scale) {
    _error.clear();
    eng::FileUtils* files = eng::FileUtils::instance();
    const std::string full = files->fullPath(path);
    if (full.empty() || !files->exists(full)) {
        _error = "file not found";
    } else {
        const std::string source = files->readText(full);
        // Empty text covers an empty file as well as a failed read, hence the wording of the
        // message.
        if (source.empty()) _error = "file empty or unreadable";
        else return readSkeletonData(source, scale, path);
    }
    eng::logAt(eng::LogLevel::Warning, kSkelLogTag, "skeleton not loaded: %s: %s", path.c_str(), _error.c_str());
    return nullptr;
}

SkeletonData* SkeletonJson::readSkeletonData(const std::string& json, float scale) {
    return readSkeletonData(json, scale, "skeleton text");
}

SkeletonData* SkeletonJson::readSkeletonData(const std::string& json, float scale, const std::string& label) {
    // Needed before the Parser is made: its Reader keeps the first message it finds, so text left
    // from an earlier read would hide the new reason.
    _error.clear();
    SkeletonData* data = nullptr;
    if (!_loader) {
        _error = "no attachment loader";
    } else {
        Parser parser(*_loader, scale, _error);
        data = parser.run(json);
        // Makes sure a null result comes with some text, even if a step failed without recording
        // one.
        if (!data && _error.empty()) _error = "not read";
    }
    if (!data) eng::logAt(eng::LogLevel::Warning, kSkelLogTag, "skeleton not loaded: %s: %s", label.c_str(), _error.c_str());
    return data;
}

} // namespace skel
