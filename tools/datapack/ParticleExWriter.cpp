/*
 * Converts particle effect data between a JSON document, the ExtendParticleFile model and the
 * versioned binary file. One path parses JSON into the model and then writes the model as bytes;
 * the other reads a binary file into the model and prints it as JSON. The binary carries no field
 * names, so the order of writes and the version gates (100 to 106) are the format itself. Records
 * sit in the model under their name or path, so a later record with the same key replaces the
 * earlier one, except for timelines, where a repeated type is an error. Failures stop the work at
 * once and return false with a message.
 */
#include "datapack/ParticleExWriter.h"

#include <cmath>
#include <functional>
#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "datapack/JsonSource.h"
#include "datapack/PackedWriter.h"
#include "datapack/SceneDataWriter.h"
#include "eng/FileUtils.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/particle/ExtendParticleReader.h"

namespace datapack {

namespace {

using qk::EventData;
using qk::ExtendParticleData;
using qk::ExtendParticleFile;
using Value = rapidjson::Value;

// Reals go out as thousandths: 1.5 is the byte 3 followed by 1500. An int32 of thousandths reaches
// about 2147483, which is why the JSON reader stops at 2000000.
constexpr uint8_t kPlaces = 3;

// ---- binary

class Out {
public:
    // Keeps a reference to the caller's error text, which must outlive this object.
    Out(int v, std::string& error) : v(v), _error(error) {}
    // The file version that the gates in the write functions compare against. It is fixed for the
    // whole file, since a change midway would mix two layouts.
    const int v;
    PackedWriter w;

    // Refuses an overlong text before any of its bytes are written, and turns the refusal into an
    // error message.
    bool str(const std::string& s) {
        if (w.WriteStringUTF8(s)) return true;
        return fail("a text longer than 32767 bytes");
    }
    // Each real takes five bytes, the places byte and a big-endian int32.
    void real(float f) { w.WriteJFloat(f, kPlaces); }
    void flag(bool b) { w.WriteInt8(b ? 1 : 0); }
    // Short count for the lists that store their length in two bytes. The width belongs to the
    // layout of each list, so count16 and count32 cannot be swapped.
    bool count16(std::size_t n) {
        if (n > 32767) return fail("more than 32767 records in a short count");
        w.WriteJInt16(int16_t(n));
        return true;
    }
    void count32(std::size_t n) { w.WriteJInt32(int32_t(n)); }
    // Returns false so that a caller can record the message and leave in one statement.
    bool fail(const std::string& what) {
        _error = what;
        return false;
    }

private:
    std::string& _error;
};

// Writes the tree depth first: each emitter is followed at once by its own child list. A leaf
// still writes a child count of 0, which ends the recursion on the reading side. The full path is
// not written.
bool writeEmitters(Out& o, const std::map<std::string, qk::ParticleEmitterEditorData>& emitters) {
    o.count32(emitters.size());
    for (const auto& [name, e] : emitters) {
        if (!o.str(e.name)) return false;
        o.real(e.x);
        o.real(e.y);
        o.w.WriteJInt32(e.zOrder);
        // Below version 103 the left side is false, so the field is skipped without counting as an
        // error.
        if (o.v >= 103 && !o.str(e.pathName)) return false;
        if (!writeEmitters(o, e.children)) return false;
    }
    return true;
}

// Writes the events of a particle, each with its time. Events on path points have a different
// layout, without a time and with a little-endian integer, so writePath writes those itself.
bool writeEvents(Out& o, const std::vector<EventData>& events) {
    o.count32(events.size());
    for (const EventData& e : events) {
        // The model keeps kind as a float, while the file stores a whole number.
        o.w.WriteJInt32(int32_t(e.kind));
        o.real(e.time);
        if (!o.str(e.name)) return false;
        o.w.WriteJInt32(e.intValue);
        o.real(e.floatValue);
        if (!o.str(e.text)) return false;
    }
    return true;
}

// Writes one particle. Later versions add fields in the middle of the record rather than at its
// end, so each gate must stay exactly where it is or the fields after it shift.
bool writeParticle(Out& o, const ExtendParticleData& d) {
    // These four texts exist in every accepted version and are written in the order listed.
    // Pointers avoid copying the strings into the list.
    for (const std::string* s : {&d.name, &d.path, &d.movementPathName, &d.textureFile})
        if (!o.str(*s)) return false;
    if (o.v >= 106 && !o.str(d.packName)) return false;
    if (!o.str(d.deathGroupName)) return false;
    if (o.v >= 101 && !o.str(d.createZoneName)) return false;
    o.flag(d.rotationIsDir);
    o.flag(d.loop);
    o.w.WriteInt8(d.emitterMode);
    o.w.WriteInt8(d.positionType);
    o.w.WriteJInt32(d.totalParticles);
    o.real(d.duration);
    o.w.WriteJInt32(d.repeatCount);
    o.w.WriteInt8(d.zoneKind);
    o.flag(d.edgeOnly);
    o.flag(d.removeOnFinish);
    o.flag(d.perAxisSize);
    o.w.WriteJInt16(d.blendSrc);
    o.w.WriteJInt16(d.blendDst);
    o.flag(d.continuous);
    if (o.v >= 101) o.w.WriteInt8(d.unused);
    if (o.v >= 105) {
        // Version 105 adds these seven flags, one byte each in this order.
        for (bool f : {d.sharedColor, d.sharedSize, d.constantSize, d.fanSpread, d.inheritAngle, d.inheritSpeed,
                       d.inheritColor})
            o.flag(f);
    }
    if (o.v >= 102) {
        // The order of the || chain is also the write order. An empty event list still writes its
        // four-byte count of 0.
        if (!o.str(d.dynamicTextureName) || !writeEvents(o, d.emitterEvents) || !writeEvents(o, d.particleEvents))
            return false;
    }
    // Timelines have a two-byte count, but the points inside each one have a four-byte count.
    if (!o.count16(d.timelines.size())) return false;
    for (const auto& [type, line] : d.timelines) {
        // The type is the map key, so it is written from there and not from the timeline itself.
        o.w.WriteJInt16(int16_t(type));
        o.real(line.extra1);
        o.real(line.extra2);
        o.count32(line.points.size());
        for (const eng::Vec2& p : line.points) {
            o.real(p.x);
            o.real(p.y);
        }
    }
    return true;
}

// Writes three single-byte fields, then all the values, then all the variances. With five bytes to
// a real, a transform of 3 values takes 33 bytes and one of 2 takes 23. No count is stored, so the
// number must match what the reader expects: 3 for rotation and scale, 2 for skew.
void writeTransform(Out& o, const qk::PathTransformData& t, int values) {
    o.w.WriteInt8(t.toOrBy);
    o.flag(t.enabled);
    o.w.WriteInt8(t.ease);
    for (int i = 0; i < values; ++i) o.real(t.values[std::size_t(i)]);
    for (int i = 0; i < values; ++i) o.real(t.variances[std::size_t(i)]);
}

// Writes the path header, then each point with its movement numbers, three transforms and events.
bool writePath(Out& o, const qk::PathData& p) {
    if (!o.str(p.name)) return false;
    // The three offsets come first, then their three variances.
    for (float f : {p.x, p.y, p.z, p.xVar, p.yVar, p.zVar}) o.real(f);
    o.flag(p.repeatForever);
    o.w.WriteJInt32(p.repeatCount);
    o.w.WriteInt8(p.ease);
    if (o.v >= 104) o.flag(p.reRandomise);
    o.count32(p.points.size());
    for (const qk::PathPointData& pt : p.points) {
        o.w.WriteInt8(pt.moveKind);
        o.real(pt.duration);
        o.real(pt.durationVar);
        o.w.WriteInt8(pt.moveEase);
        // No count goes before these numbers. The JSON side fixes them at 18, and a different
        // number would shift everything after them.
        for (float f : pt.move) o.real(f);
        writeTransform(o, pt.rotation, 3);
        writeTransform(o, pt.scale, 3);
        writeTransform(o, pt.skew, 2);
        // Events on a point use a two-byte count, unlike the four-byte count of the points
        // themselves.
        if (!o.count16(pt.events.size())) return false;
        for (const EventData& e : pt.events) {
            o.w.WriteJInt32(int32_t(e.kind));
            if (!o.str(e.name)) return false;
            o.w.WriteInt32(e.intValue); // the file's one little-endian int
            o.real(e.floatValue);
            if (!o.str(e.text)) return false;
        }
    }
    return true;
}

// ---- JSON reading: every error names its place.

struct Json {
    // Refers to the caller's text and is written only on failure, as place and reason, for example
    // "particleex.groups[0].x: expected a number within +-2000000".
    std::string& error;

    bool fail(const std::string& where, const std::string& what) {
        error = where + ": " + what;
        return false;
    }
    // Returns null for a missing member. The value must be an object, because RapidJSON asserts on
    // a member lookup in anything else; that is why the element readers call object() first.
    const Value* find(const Value& v, const char* name) {
        auto m = v.FindMember(name);
        return m == v.MemberEnd() ? nullptr : &m->value;
    }
    bool object(const Value& v, const std::string& where) { return v.IsObject() || fail(where, "expected an object"); }
    template <class T>
    bool integer(const Value& v, const char* name, const std::string& where, T& out) {
        // A missing member is not an error: out keeps the value it had, which lets the model's
        // defaults stand. The other readers that take a member name do the same.
        const Value* m = find(v, name);
        if (!m) return true;
        // The range is tested on the 64-bit value before narrowing, so 40000 for an int16_t is
        // refused instead of wrapping. A number written as 20.0 is refused too, since RapidJSON
        // holds it as a double.
        if (!m->IsInt64() || m->GetInt64() < std::numeric_limits<T>::min() ||
            m->GetInt64() > std::numeric_limits<T>::max())
            return fail(where + "." + name, "expected an integer in range");
        out = T(m->GetInt64());
        return true;
    }
    // The bound keeps the value writable as an int32 of thousandths: 2000000 * 1000 is 2000000000,
    // below the int32 maximum of 2147483647.
    bool number(const Value& v, const std::string& where, float& out) {
        if (!v.IsNumber() || !std::isfinite(v.GetDouble()) || std::fabs(v.GetDouble()) > 2e6)
            return fail(where, "expected a number within +-2000000");
        out = float(v.GetDouble());
        return true;
    }
    bool number(const Value& v, const char* name, const std::string& where, float& out) {
        const Value* m = find(v, name);
        return !m || number(*m, where + "." + name, out);
    }
    bool text(const Value& v, const char* name, const std::string& where, std::string& out) {
        const Value* m = find(v, name);
        if (!m) return true;
        if (!m->IsString()) return fail(where + "." + name, "expected a string");
        // The explicit length keeps a NUL inside the text from cutting it short.
        out.assign(m->GetString(), m->GetStringLength());
        return true;
    }
    bool boolean(const Value& v, const char* name, const std::string& where, bool& out) {
        const Value* m = find(v, name);
        if (!m) return true;
        if (!m->IsBool()) return fail(where + "." + name, "expected true or false");
        out = m->GetBool();
        return true;
    }
    // Calls each for every element of an optional array member.
    bool list(const Value& v, const char* name, const std::string& where,
              const std::function<bool(const Value&, const std::string&)>& each) {
        // A missing array counts as an empty one, so the callback does not run and the call
        // succeeds.
        const Value* m = find(v, name);
        if (!m) return true;
        if (!m->IsArray()) return fail(where + "." + name, "expected an array");
        // Stops at the first element that fails. The index goes into the place text, so the third
        // particle is reported as "particleex.particles[2]".
        for (rapidjson::SizeType i = 0; i < m->Size(); ++i)
            if (!each((*m)[i], where + "." + name + "[" + std::to_string(i) + "]")) return false;
        return true;
    }
    // The length must be exactly n. If a later element fails, the earlier ones have already been
    // stored in out, and the error names the array, not the element.
    bool numbers(const Value& v, const std::string& where, float* out, std::size_t n) {
        if (!v.IsArray() || v.Size() != n) return fail(where, "expected " + std::to_string(n) + " numbers");
        for (rapidjson::SizeType i = 0; i < n; ++i)
            if (!number(v[i], where, out[i])) return false;
        return true;
    }
    bool numbers(const Value& v, const char* name, const std::string& where, float* out, std::size_t n) {
        const Value* m = find(v, name);
        return !m || numbers(*m, where + "." + name, out, n);
    }
};

// Reads one event; all its members are optional. Events on path points come through here as well,
// although a "time" given there never reaches the binary file.
bool eventFromJson(Json& j, const Value& v, const std::string& at, EventData& e) {
    int32_t kind = 0;
    // The comma expression copies the whole number into the float field and yields true, so the &&
    // chain carries on to the next member.
    return j.object(v, at) && j.integer(v, "kind", at, kind) && (e.kind = float(kind), true) &&
           j.number(v, "time", at, e.time) && j.text(v, "name", at, e.name) && j.integer(v, "int", at, e.intValue) &&
           j.number(v, "float", at, e.floatValue) && j.text(v, "text", at, e.text);
}

// Each event is appended first and then filled in place, so after a failure the list may end with
// a partly read event.
bool eventsFromJson(Json& j, const Value& v, const char* name, const std::string& at, std::vector<EventData>& out) {
    return j.list(v, name, at, [&](const Value& e, const std::string& where) {
        out.emplace_back();
        return eventFromJson(j, e, where, out.back());
    });
}

// Reads a list of emitters and, through recursion, their children. The list is called "emitters"
// in a layer and "children" inside an emitter, hence the member parameter. The depth check bounds
// the recursion, so a deeply nested document cannot use up the stack.
bool emittersFromJson(Json& j, const Value& v, const std::string& at, const std::string& parentPath,
                      std::map<std::string, qk::ParticleEmitterEditorData>& out, const char* member, int depth) {
    if (depth > 8) return j.fail(at, "emitters nested more than 8 deep");
    return j.list(v, member, at, [&](const Value& e, const std::string& where) {
        qk::ParticleEmitterEditorData d;
        if (!j.object(e, where) || !j.text(e, "name", where, d.name) || !j.number(e, "x", where, d.x) ||
            !j.number(e, "y", where, d.y) || !j.integer(e, "z", where, d.zOrder) ||
            !j.text(e, "path", where, d.pathName))
            return false;
        // The full path is built from the names, not read from the document: emitter E in layer L
        // of group G becomes G\L\E.
        d.fullPath = parentPath + "\\" + d.name;
        if (!emittersFromJson(j, e, where, d.fullPath, d.children, "children", depth + 1)) return false;
        // std::move only casts, so d.name is still intact when it is used as the key. The same
        // pattern stores the other records below.
        out[d.name] = std::move(d);
        return true;
    });
}

// Reads an optional transform. The arrays must have exactly the number of components the caller
// asks for, and a missing array keeps its default.
bool transformFromJson(Json& j, const Value& v, const char* name, const std::string& at, qk::PathTransformData& t,
                       std::size_t values) {
    const Value* m = j.find(v, name);
    if (!m) return true;
    const std::string where = at + "." + name;
    // Giving the object at all turns the transform on, even an empty one; "enabled": false inside
    // it turns it off again.
    t.enabled = true;
    return j.object(*m, where) && j.integer(*m, "by", where, t.toOrBy) && j.boolean(*m, "enabled", where, t.enabled) &&
           j.integer(*m, "ease", where, t.ease) && j.numbers(*m, "values", where, t.values.data(), values) &&
           j.numbers(*m, "variances", where, t.variances.data(), values);
}

// Reads one particle. No member is required, and those left out keep the model's defaults, which
// is what lets particleToJson print only the differences.
bool particleFromJson(Json& j, const Value& v, const std::string& at, ExtendParticleData& d) {
    if (!j.object(v, at)) return false;
    // The members do not depend on each other, so their order only decides which error is reported
    // first. Binary order plays no part here.
    const bool ok =
        j.text(v, "path", at, d.path) && j.text(v, "name", at, d.name) &&
        j.text(v, "movementPath", at, d.movementPathName) && j.text(v, "texture", at, d.textureFile) &&
        j.text(v, "pack", at, d.packName) && j.text(v, "deathGroup", at, d.deathGroupName) &&
        j.text(v, "createZone", at, d.createZoneName) && j.text(v, "dynamicTexture", at, d.dynamicTextureName) &&
        j.integer(v, "emitterMode", at, d.emitterMode) && j.integer(v, "positionType", at, d.positionType) &&
        j.integer(v, "zoneKind", at, d.zoneKind) && j.boolean(v, "edgeOnly", at, d.edgeOnly) &&
        j.integer(v, "totalParticles", at, d.totalParticles) && j.number(v, "duration", at, d.duration) &&
        j.boolean(v, "rotationIsDir", at, d.rotationIsDir) && j.integer(v, "blendSrc", at, d.blendSrc) &&
        j.integer(v, "blendDst", at, d.blendDst) && j.boolean(v, "loop", at, d.loop) &&
        j.integer(v, "repeatCount", at, d.repeatCount) && j.boolean(v, "removeOnFinish", at, d.removeOnFinish) &&
        j.boolean(v, "perAxisSize", at, d.perAxisSize) && j.boolean(v, "continuous", at, d.continuous) &&
        j.integer(v, "unused", at, d.unused) && j.boolean(v, "sharedColor", at, d.sharedColor) &&
        j.boolean(v, "sharedSize", at, d.sharedSize) && j.boolean(v, "constantSize", at, d.constantSize) &&
        j.boolean(v, "fanSpread", at, d.fanSpread) && j.boolean(v, "inheritAngle", at, d.inheritAngle) &&
        j.boolean(v, "inheritSpeed", at, d.inheritSpeed) && j.boolean(v, "inheritColor", at, d.inheritColor) &&
        eventsFromJson(j, v, "emitterEvents", at, d.emitterEvents) &&
        eventsFromJson(j, v, "particleEvents", at, d.particleEvents);
    if (!ok) return false;
    return j.list(v, "timelines", at, [&](const Value& t, const std::string& where) {
        // A timeline without "type" is type 0, so two such entries count as a repeat.
        int16_t type = 0;
        ExtendParticleData::TimeLine line;
        float extra[2] = {0, 0};
        if (!j.object(t, where) || !j.integer(t, "type", where, type) || !j.numbers(t, "extra", where, extra, 2))
            return false;
        line.extra1 = extra[0];
        line.extra2 = extra[1];
        if (!j.list(t, "points", where, [&](const Value& p, const std::string& pw) {
                // Needs no initial value, as numbers() fills both elements whenever it returns
                // true.
                float xy[2];
                if (!j.numbers(p, pw, xy, 2)) return false;
                line.points.emplace_back(xy[0], xy[1]);
                return true;
            }))
            return false;
        // The map would silently drop one of two timelines with the same type, so a repeat is
        // refused. count() is used because operator[] would create the entry being tested for.
        if (d.timelines.count(type)) return j.fail(where, "timeline type given twice");
        d.timelines[type] = std::move(line);
        return true;
    });
}

// Reads one path. Offsets and variances are three-element arrays in the document but separate
// fields in the model.
bool pathFromJson(Json& j, const Value& v, const std::string& at, qk::PathData& p) {
    // The zeros stand when "offset" or "variance" is missing, because the fields below are
    // assigned in either case.
    float offset[3] = {0, 0, 0}, variance[3] = {0, 0, 0};
    if (!j.object(v, at) || !j.text(v, "name", at, p.name) || !j.numbers(v, "offset", at, offset, 3) ||
        !j.numbers(v, "variance", at, variance, 3) || !j.boolean(v, "repeatForever", at, p.repeatForever) ||
        !j.integer(v, "repeatCount", at, p.repeatCount) || !j.integer(v, "ease", at, p.ease) ||
        !j.boolean(v, "reRandomise", at, p.reRandomise))
        return false;
    p.x = offset[0], p.y = offset[1], p.z = offset[2];
    p.xVar = variance[0], p.yVar = variance[1], p.zVar = variance[2];
    return j.list(v, "points", at, [&](const Value& pt, const std::string& where) {
        // A fresh point for each element, so members left out take defaults and not the values of
        // the point before. "numbers", when present, must hold exactly 18 entries.
        qk::PathPointData d;
        if (!j.object(pt, where) || !j.integer(pt, "move", where, d.moveKind) ||
            !j.number(pt, "duration", where, d.duration) || !j.number(pt, "durationVar", where, d.durationVar) ||
            !j.integer(pt, "ease", where, d.moveEase) || !j.numbers(pt, "numbers", where, d.move.data(), 18) ||
            !transformFromJson(j, pt, "rotation", where, d.rotation, 3) ||
            !transformFromJson(j, pt, "scale", where, d.scale, 3) ||
            !transformFromJson(j, pt, "skew", where, d.skew, 2) || !eventsFromJson(j, pt, "events", where, d.events))
            return false;
        p.points.push_back(std::move(d));
        return true;
    });
}

// Reads the whole document into f, section by section. Each section is optional, and each record
// is built in a local and stored only once it has been read completely.
bool fileFromJson(Json& j, const Value& doc, ExtendParticleFile& f) {
    const std::string at = "particleex";
    if (!j.integer(doc, "version", at, f.version) || !j.text(doc, "fileName", at, f.fileName)) return false;
    // The same range writeParticleEx accepts, checked here so that the message points at the JSON
    // member.
    if (f.version < 100 || f.version > 106) return j.fail(at + ".version", "expected 100 to 106");
    // The sections form one && chain, so the first error ends the read. None of them looks at the
    // version: a version 100 document may contain "paths", which enter the model but are left out
    // of the binary, where paths start at version 103.
    return j.list(doc, "packs", at,
                  [&](const Value& v, const std::string& where) {
                      qk::PackedInfo pack;
                      if (!j.object(v, where) || !j.text(v, "name", where, pack.name) ||
                          !j.text(v, "texture", where, pack.textureFile))
                          return false;
                      const Value* frames = j.find(v, "frames");
                      // "frames" may be missing, but if present it must be an object of named
                      // rectangle lists.
                      if (frames && !frames->IsObject()) return j.fail(where + ".frames", "expected an object");
                      // Without "frames" the iterator is only default-built, so the condition
                      // tests the pointer before it compares iterators.
                      for (auto m = frames ? frames->MemberBegin() : Value::ConstMemberIterator();
                           frames && m != frames->MemberEnd(); ++m) {
                          const std::string fw = where + ".frames." + m->name.GetString();
                          if (!m->value.IsArray()) return j.fail(fw, "expected an array of rectangles");
                          // Taking the reference creates the set right away, so an empty array
                          // still gives a named set. If the same name appears twice in the object,
                          // the rectangles are appended to one set.
                          auto& rects = pack.frames[m->name.GetString()];
                          for (rapidjson::SizeType i = 0; i < m->value.Size(); ++i) {
                              float r[4];
                              if (!j.numbers(m->value[i], fw, r, 4)) return false;
                              rects.emplace_back(r[0], r[1], r[2], r[3]);
                          }
                      }
                      f.packs[pack.name] = std::move(pack);
                      return true;
                  }) &&
           j.list(doc, "groups", at,
                  [&](const Value& v, const std::string& where) {
                      // The layers below go into this local group, which is moved into the file
                      // only after all of them have been read.
                      qk::ParticleGroupEditorData g;
                      if (!j.object(v, where) || !j.text(v, "name", where, g.name) || !j.number(v, "x", where, g.x) ||
                          !j.number(v, "y", where, g.y) || !j.integer(v, "z", where, g.zOrder) ||
                          !j.text(v, "path", where, g.pathName))
                          return false;
                      if (!j.list(v, "layers", where, [&](const Value& l, const std::string& lw) {
                              qk::ParticleLayerEditorData layer;
                              if (!j.object(l, lw) || !j.text(l, "name", lw, layer.name) ||
                                  !j.number(l, "x", lw, layer.x) || !j.number(l, "y", lw, layer.y) ||
                                  !j.integer(l, "z", lw, layer.zOrder) || !j.text(l, "path", lw, layer.pathName))
                                  return false;
                              // Groups and layers are joined with a backslash, and the emitter
                              // paths are built on top of this text.
                              layer.fullPath = g.name + "\\" + layer.name;
                              // Depth counting starts at 1 for the emitters directly in a layer.
                              if (!emittersFromJson(j, l, lw, layer.fullPath, layer.emitters, "emitters", 1))
                                  return false;
                              g.layers[layer.name] = std::move(layer);
                              return true;
                          }))
                          return false;
                      f.groups[g.name] = std::move(g);
                      return true;
                  }) &&
           j.list(doc, "particles", at,
                  [&](const Value& v, const std::string& where) {
                      ExtendParticleData d;
                      if (!particleFromJson(j, v, where, d)) return false;
                      // Particles are stored under their path, while the other sections use the
                      // name. Two particles may therefore share a name as long as their paths
                      // differ.
                      f.particleData[d.path] = std::move(d);
                      return true;
                  }) &&
           j.list(doc, "zones", at,
                  [&](const Value& v, const std::string& where) {
                      qk::ParticleCustomCreateZoneData z;
                      float origin[2] = {0, 0};
                      if (!j.object(v, where) || !j.text(v, "name", where, z.name) ||
                          !j.numbers(v, "origin", where, origin, 2))
                          return false;
                      // The casts drop fractions toward zero, so 12.7 becomes 12.
                      z.originX = int16_t(origin[0]);
                      z.originY = int16_t(origin[1]);
                      if (!j.list(v, "points", where, [&](const Value& p, const std::string& pw) {
                              float xy[2];
                              if (!j.numbers(p, pw, xy, 2)) return false;
                              // Packs a point into one word, x in the high half and y in the low
                              // half. The uint16_t step stops a negative y from spreading its sign
                              // bits over x: (1, -2) becomes 0x0001FFFE.
                              z.points.push_back(uint32_t(uint16_t(int16_t(xy[0]))) << 16 | uint16_t(int16_t(xy[1])));
                              return true;
                          }))
                          return false;
                      f.createZones[z.name] = std::move(z);
                      return true;
                  }) &&
           j.list(doc, "clips", at,
                  [&](const Value& v, const std::string& where) {
                      qk::ParticleClipTextureData c;
                      if (!j.object(v, where) || !j.text(v, "name", where, c.name) ||
                          !j.text(v, "texture", where, c.textureFile) || !j.integer(v, "columns", where, c.columns) ||
                          !j.integer(v, "rows", where, c.rows))
                          return false;
                      f.clipTextures[c.name] = std::move(c);
                      return true;
                  }) &&
           j.list(doc, "dynamicTextures", at,
                  [&](const Value& v, const std::string& where) {
                      qk::ParticleDynamicTextrueData d;
                      if (!j.object(v, where) || !j.text(v, "name", where, d.name) ||
                          !j.text(v, "clip", where, d.clipTextureName) || !j.integer(v, "mode", where, d.mode) ||
                          !j.boolean(v, "randomStart", where, d.randomStart))
                          return false;
                      if (!j.list(v, "frames", where, [&](const Value& p, const std::string& pw) {
                              float pair[2];
                              if (!j.numbers(p, pw, pair, 2)) return false;
                              // Each frame is a pair, which the writers below call image and
                              // frames; fractions are dropped here as well.
                              d.frames.emplace_back(int16_t(pair[0]), int16_t(pair[1]));
                              return true;
                          }))
                          return false;
                      f.dynamicTextures[d.name] = std::move(d);
                      return true;
                  }) &&
           j.list(doc, "paths", at, [&](const Value& v, const std::string& where) {
               qk::PathData p;
               // A failure inside the path returns before the map is touched, so no partly read
               // path is stored.
               if (!pathFromJson(j, v, where, p)) return false;
               f.paths[p.name] = std::move(p);
               return true;
           });
}

// ---- JSON writing

using Pretty = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Passes the length along, so a NUL inside the text is escaped instead of ending it.
void str(Pretty& w, const std::string& s) { w.String(s.data(), rapidjson::SizeType(s.size())); }
void key(Pretty& w, const char* k) { w.Key(k); }
// Rounds to thousandths, the precision of the binary file, which also hides float noise: 0.1f is
// 0.10000000149 as a double but prints as 0.1.
void num(Pretty& w, float f) {
    const double rounded = std::round(double(f) * 1000.0) / 1000.0;
    // Whole values print without a fraction, 2 instead of 2.0. The 1e9 bound keeps the cast to
    // int64_t in range.
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e9) w.Int64(int64_t(rounded));
    else w.Double(rounded);
}
void numbers(Pretty& w, const float* f, std::size_t n) {
    w.StartArray();
    for (std::size_t i = 0; i < n; ++i) num(w, f[i]);
    w.EndArray();
}

// Prints one event. timed is false for events on path points, whose binary form has no time.
void eventToJson(Pretty& w, const EventData& e, bool timed) {
    w.StartObject();
    key(w, "kind"), w.Int(int(e.kind));
    // The comma operator puts both the key and its value under the if; as two statements, the
    // value would be printed without a key.
    if (timed) key(w, "time"), num(w, e.time);
    key(w, "name"), str(w, e.name);
    key(w, "int"), w.Int(e.intValue);
    key(w, "float"), num(w, e.floatValue);
    key(w, "text"), str(w, e.text);
    w.EndObject();
}

// An empty list prints nothing, not even its key, which eventsFromJson reads back as an empty
// list.
void eventsToJson(Pretty& w, const char* name, const std::vector<EventData>& events, bool timed) {
    if (events.empty()) return;
    key(w, name);
    w.StartArray();
    for (const EventData& e : events) eventToJson(w, e, timed);
    w.EndArray();
}

// Prints the members that groups, layers and emitters have in common, inside an object the caller
// has already opened. An empty path is left out.
void placed(Pretty& w, const std::string& name, float x, float y, int z, const std::string& path) {
    key(w, "name"), str(w, name);
    key(w, "x"), num(w, x);
    key(w, "y"), num(w, y);
    key(w, "z"), w.Int(z);
    if (!path.empty()) key(w, "path"), str(w, path);
}

// Prints the emitter tree by recursion, which ends at a leaf because an empty child list prints
// nothing. The full path is not printed, since the reader rebuilds it from the names.
void emittersToJson(Pretty& w, const char* name, const std::map<std::string, qk::ParticleEmitterEditorData>& list) {
    if (list.empty()) return;
    key(w, name);
    w.StartArray();
    for (const auto& [n, e] : list) {
        w.StartObject();
        placed(w, e.name, e.x, e.y, e.zOrder, e.pathName);
        emittersToJson(w, "children", e.children);
        w.EndObject();
    }
    w.EndArray();
}

void transformToJson(Pretty& w, const char* name, const qk::PathTransformData& t, std::size_t n) {
    const qk::PathTransformData none;
    // Skips the transform only if every field has its default. A disabled transform with other
    // values must be printed, or those values would be lost, and its "enabled": false overrides
    // the reader's habit of enabling any transform it finds.
    if (!t.enabled && t.toOrBy == 0 && t.ease == 0 && t.values == none.values && t.variances == none.variances) return;
    key(w, name);
    w.StartObject();
    key(w, "by"), w.Int(t.toOrBy);
    key(w, "enabled"), w.Bool(t.enabled);
    key(w, "ease"), w.Int(t.ease);
    key(w, "values"), numbers(w, t.values.data(), n);
    key(w, "variances"), numbers(w, t.variances.data(), n);
    w.EndObject();
}

// Prints one particle, leaving out many members that still have their default so that the document
// stays short.
void particleToJson(Pretty& w, const ExtendParticleData& d) {
    // A default-built particle is also what fileFromJson starts from, so a member left out because
    // it equals this one reads back the same.
    const ExtendParticleData def;
    w.StartObject();
    // Printed even when empty, because the path is the key the particle is stored under.
    key(w, "path"), str(w, d.path);
    auto text = [&](const char* k, const std::string& v) {
        if (!v.empty()) key(w, k), str(w, v);
    };
    // long long is wide enough for the integer fields of different sizes that pass through here.
    auto integer = [&](const char* k, long long v, long long dv) {
        if (v != dv) key(w, k), w.Int64(v);
    };
    auto boolean = [&](const char* k, bool v, bool dv) {
        if (v != dv) key(w, k), w.Bool(v);
    };
    text("name", d.name);
    text("movementPath", d.movementPathName);
    text("texture", d.textureFile);
    text("pack", d.packName);
    text("deathGroup", d.deathGroupName);
    text("createZone", d.createZoneName);
    text("dynamicTexture", d.dynamicTextureName);
    integer("emitterMode", d.emitterMode, def.emitterMode);
    integer("positionType", d.positionType, def.positionType);
    integer("zoneKind", d.zoneKind, def.zoneKind);
    boolean("edgeOnly", d.edgeOnly, def.edgeOnly);
    integer("totalParticles", d.totalParticles, def.totalParticles);
    // Duration is printed whether or not it equals its default.
    key(w, "duration"), num(w, d.duration);
    boolean("rotationIsDir", d.rotationIsDir, def.rotationIsDir);
    integer("blendSrc", d.blendSrc, def.blendSrc);
    integer("blendDst", d.blendDst, def.blendDst);
    boolean("loop", d.loop, def.loop);
    integer("repeatCount", d.repeatCount, def.repeatCount);
    boolean("removeOnFinish", d.removeOnFinish, def.removeOnFinish);
    boolean("perAxisSize", d.perAxisSize, def.perAxisSize);
    boolean("continuous", d.continuous, def.continuous);
    integer("unused", d.unused, def.unused);
    // From here on the flags are compared with plain false, so each appears only when it is set.
    boolean("sharedColor", d.sharedColor, false);
    boolean("sharedSize", d.sharedSize, false);
    boolean("constantSize", d.constantSize, false);
    boolean("fanSpread", d.fanSpread, false);
    boolean("inheritAngle", d.inheritAngle, false);
    boolean("inheritSpeed", d.inheritSpeed, false);
    boolean("inheritColor", d.inheritColor, false);
    eventsToJson(w, "emitterEvents", d.emitterEvents, true);
    eventsToJson(w, "particleEvents", d.particleEvents, true);
    if (!d.timelines.empty()) {
        key(w, "timelines");
        w.StartArray();
        for (const auto& [type, line] : d.timelines) {
            w.StartObject();
            key(w, "type"), w.Int(type);
            // The reader starts both extras at 0, so the pair can be left out when both are 0. If
            // either differs, both are printed, because the reader wants exactly two numbers.
            if (line.extra1 != 0 || line.extra2 != 0) {
                const float extra[2] = {line.extra1, line.extra2};
                key(w, "extra"), numbers(w, extra, 2);
            }
            key(w, "points");
            // Keeps the points of a timeline on one line. The option stays set on the writer until
            // changed, so it is put back after the array ends; otherwise later arrays would be
            // printed the same way.
            w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
            w.StartArray();
            for (const eng::Vec2& p : line.points) {
                const float xy[2] = {p.x, p.y};
                numbers(w, xy, 2);
            }
            w.EndArray();
            w.SetFormatOptions(rapidjson::kFormatDefault);
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndObject();
}

// Prints one path in the shape pathFromJson reads. Its own members are printed even at their
// defaults; only transforms and event lists may be left out.
void pathToJson(Pretty& w, const qk::PathData& p) {
    w.StartObject();
    key(w, "name"), str(w, p.name);
    // Gathers the separate fields into the two arrays that pathFromJson takes apart again.
    const float offset[3] = {p.x, p.y, p.z}, variance[3] = {p.xVar, p.yVar, p.zVar};
    key(w, "offset"), numbers(w, offset, 3);
    key(w, "variance"), numbers(w, variance, 3);
    key(w, "repeatForever"), w.Bool(p.repeatForever);
    key(w, "repeatCount"), w.Int(p.repeatCount);
    key(w, "ease"), w.Int(p.ease);
    key(w, "reRandomise"), w.Bool(p.reRandomise);
    key(w, "points");
    w.StartArray();
    for (const qk::PathPointData& pt : p.points) {
        w.StartObject();
        key(w, "move"), w.Int(pt.moveKind);
        key(w, "duration"), num(w, pt.duration);
        key(w, "durationVar"), num(w, pt.durationVar);
        key(w, "ease"), w.Int(pt.moveEase);
        // Covers the 18 numbers and the arrays inside the transforms. It affects arrays only, so
        // the transform objects still spread over several lines.
        w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
        key(w, "numbers"), numbers(w, pt.move.data(), 18);
        transformToJson(w, "rotation", pt.rotation, 3);
        transformToJson(w, "scale", pt.scale, 3);
        transformToJson(w, "skew", pt.skew, 2);
        w.SetFormatOptions(rapidjson::kFormatDefault);
        // The option has to be back to default by now so that the events are printed one member to
        // a line.
        eventsToJson(w, "events", pt.events, false);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

} // namespace

// Writes the whole binary file. The section order is fixed: packs, groups, particles, zones,
// clips, dynamic textures, paths, each present only from its version on. out is assigned at the
// very end, so a failed call leaves it unchanged.
bool writeParticleEx(const ExtendParticleFile& f, std::vector<uint8_t>& out, std::string& error) {
    if (f.version < 100 || f.version > 106) {
        error = "particle.bin version " + std::to_string(f.version) + " is not 100 to 106";
        return false;
    }
    Out o(f.version, error);
    // The version goes first because the presence of everything after it depends on it.
    o.w.WriteJInt16(f.version);
    if (o.v >= 105 && !o.str(f.fileName)) return false;
    // Packs come before the groups although they are the newest section, so version 106 moves
    // everything behind them. Even with no packs, their four-byte count of 0 is written.
    if (o.v >= 106) {
        o.count32(f.packs.size());
        for (const auto& [name, pack] : f.packs) {
            if (!o.str(pack.name) || !o.str(pack.textureFile)) return false;
            o.count32(pack.frames.size());
            for (const auto& [set, rects] : pack.frames) {
                if (!o.str(set)) return false;
                o.count32(rects.size());
                for (const eng::Rect& r : rects) {
                    // A rectangle takes two big-endian words, first the origin and then the size,
                    // with x or width in the high half. An origin of (16, 32) is written as 00 10
                    // 00 20, and fractions are dropped.
                    o.w.WriteJUInt32(uint32_t(uint16_t(int16_t(r.origin.x))) << 16 | uint16_t(int16_t(r.origin.y)));
                    o.w.WriteJUInt32(uint32_t(uint16_t(int16_t(r.size.width))) << 16 |
                                     uint16_t(int16_t(r.size.height)));
                }
            }
        }
    }
    o.count32(f.groups.size());
    for (const auto& [name, g] : f.groups) {
        // An empty text follows the name, here and in each layer, and takes two zero bytes. The
        // layout has no tags, so leaving it out would shift every later field.
        if (!o.str(g.name) || !o.str("")) return false;
        o.real(g.x);
        o.real(g.y);
        o.w.WriteJInt32(g.zOrder);
        if (o.v >= 103 && !o.str(g.pathName)) return false;
        o.count32(g.layers.size());
        for (const auto& [ln, l] : g.layers) {
            if (!o.str(l.name) || !o.str("")) return false;
            o.real(l.x);
            o.real(l.y);
            o.w.WriteJInt32(l.zOrder);
            if (o.v >= 103 && !o.str(l.pathName)) return false;
            // Each layer is followed directly by its emitter tree, before the next layer starts.
            if (!writeEmitters(o, l.emitters)) return false;
        }
    }
    // Groups and particles are the two sections found in every accepted version.
    o.count32(f.particleData.size());
    for (const auto& [path, d] : f.particleData)
        if (!writeParticle(o, d)) return false;
    // Zones have a two-byte record count, but the points of each zone have a four-byte count.
    if (o.v >= 101) {
        if (!o.count16(f.createZones.size())) return false;
        for (const auto& [name, z] : f.createZones) {
            if (!o.str(z.name)) return false;
            o.w.WriteJInt16(z.originX);
            o.w.WriteJInt16(z.originY);
            o.count32(z.points.size());
            // The packed point goes out in little-endian order, unlike the origin above it, so y
            // comes first on disk: (1, -2) is written as FE FF 01 00.
            for (uint32_t p : z.points) o.w.WriteInt32(int32_t(p));
        }
    }
    // Version 102 adds two sections together, clip textures and then dynamic textures, each with
    // its own two-byte count.
    if (o.v >= 102) {
        if (!o.count16(f.clipTextures.size())) return false;
        for (const auto& [name, c] : f.clipTextures) {
            if (!o.str(c.name) || !o.str(c.textureFile)) return false;
            o.w.WriteJInt32(c.columns);
            o.w.WriteJInt32(c.rows);
        }
        if (!o.count16(f.dynamicTextures.size())) return false;
        for (const auto& [name, d] : f.dynamicTextures) {
            if (!o.str(d.name) || !o.str(d.clipTextureName)) return false;
            o.w.WriteInt8(d.mode);
            o.flag(d.randomStart);
            o.count32(d.frames.size());
            // Each frame is two big-endian 16-bit numbers, image first.
            for (const auto& [image, frames] : d.frames) {
                o.w.WriteJInt16(image);
                o.w.WriteJInt16(frames);
            }
        }
    }
    // Paths close the file, with nothing written after them.
    if (o.v >= 103) {
        if (!o.count16(f.paths.size())) return false;
        for (const auto& [name, p] : f.paths)
            if (!writePath(o, p)) return false;
    }
    out = o.w.take();
    return true;
}

// Parses a JSON document into the model. If the text does not parse, out is untouched; if a later
// member is wrong, out holds the sections read up to then, so use it only after true.
bool particleExFromJson(const std::string& json, ExtendParticleFile& out, std::string& error) {
    rapidjson::Document doc;
    if (!datapack::json::parseDocument(json, doc, error)) return false;
    Json j{error};
    // Reset so that members missing from the document get defaults and not what the caller's
    // object held before.
    out = ExtendParticleFile();
    return fileFromJson(j, doc, out);
}

// Prints the model as a document that particleExFromJson accepts. "groups" and "particles" appear
// even when empty, and the other sections only when they hold something. Sections are printed by
// content and not by version.
std::string particleExToJson(const ExtendParticleFile& f) {
    rapidjson::StringBuffer buffer;
    Pretty w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    key(w, "format"), str(w, "particleex");
    key(w, "version"), w.Int(f.version);
    if (!f.fileName.empty()) key(w, "fileName"), str(w, f.fileName);
    if (!f.packs.empty()) {
        key(w, "packs");
        w.StartArray();
        for (const auto& [name, pack] : f.packs) {
            w.StartObject();
            key(w, "name"), str(w, pack.name);
            key(w, "texture"), str(w, pack.textureFile);
            key(w, "frames");
            w.StartObject();
            // Set around the whole loop, so the rectangles of each frame set share one line while
            // the sets stay on separate lines.
            w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
            for (const auto& [set, rects] : pack.frames) {
                key(w, set.c_str());
                w.StartArray();
                for (const eng::Rect& r : rects) {
                    // x, y, width, height: the order in which fileFromJson builds the rectangle.
                    const float v[4] = {r.origin.x, r.origin.y, r.size.width, r.size.height};
                    numbers(w, v, 4);
                }
                w.EndArray();
            }
            w.SetFormatOptions(rapidjson::kFormatDefault);
            w.EndObject();
            w.EndObject();
        }
        w.EndArray();
    }
    key(w, "groups");
    w.StartArray();
    for (const auto& [name, g] : f.groups) {
        w.StartObject();
        placed(w, g.name, g.x, g.y, g.zOrder, g.pathName);
        key(w, "layers");
        w.StartArray();
        for (const auto& [ln, l] : g.layers) {
            w.StartObject();
            placed(w, l.name, l.x, l.y, l.zOrder, l.pathName);
            emittersToJson(w, "emitters", l.emitters);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    key(w, "particles");
    w.StartArray();
    for (const auto& [path, d] : f.particleData) particleToJson(w, d);
    w.EndArray();
    if (!f.createZones.empty()) {
        key(w, "zones");
        w.StartArray();
        for (const auto& [name, z] : f.createZones) {
            w.StartObject();
            key(w, "name"), str(w, z.name);
            const float origin[2] = {float(z.originX), float(z.originY)};
            w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
            key(w, "origin"), numbers(w, origin, 2);
            key(w, "points");
            w.StartArray();
            for (uint32_t p : z.points) {
                // Undoes the packing done while reading. The int16_t casts bring back the signs,
                // so 0x0001FFFE prints as [1, -2].
                const float xy[2] = {float(int16_t(p >> 16)), float(int16_t(p & 0xffff))};
                numbers(w, xy, 2);
            }
            w.EndArray();
            w.SetFormatOptions(rapidjson::kFormatDefault);
            w.EndObject();
        }
        w.EndArray();
    }
    if (!f.clipTextures.empty()) {
        key(w, "clips");
        w.StartArray();
        for (const auto& [name, c] : f.clipTextures) {
            w.StartObject();
            key(w, "name"), str(w, c.name);
            key(w, "texture"), str(w, c.textureFile);
            key(w, "columns"), w.Int(c.columns);
            key(w, "rows"), w.Int(c.rows);
            w.EndObject();
        }
        w.EndArray();
    }
    if (!f.dynamicTextures.empty()) {
        key(w, "dynamicTextures");
        w.StartArray();
        for (const auto& [name, d] : f.dynamicTextures) {
            w.StartObject();
            key(w, "name"), str(w, d.name);
            key(w, "clip"), str(w, d.clipTextureName);
            key(w, "mode"), w.Int(d.mode);
            key(w, "randomStart"), w.Bool(d.randomStart);
            key(w, "frames");
            w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
            w.StartArray();
            for (const auto& [image, frames] : d.frames) {
                // A float holds any 16-bit integer exactly, so both numbers print as whole
                // numbers.
                const float v[2] = {float(image), float(frames)};
                numbers(w, v, 2);
            }
            w.EndArray();
            w.SetFormatOptions(rapidjson::kFormatDefault);
            w.EndObject();
        }
        w.EndArray();
    }
    if (!f.paths.empty()) {
        key(w, "paths");
        w.StartArray();
        for (const auto& [name, p] : f.paths) pathToJson(w, p);
        w.EndArray();
    }
    w.EndObject();
    // RapidJSON escapes control characters inside strings, so the buffer has no raw NUL that could
    // end this copy early.
    return std::string(buffer.GetString()) + "\n";
}

// Tests the ending only, and case matters: "fire_particle.bin" matches as well as "particle.bin".
// The length is compared first because the subtraction would wrap around for a shorter path.
bool isParticleExFileName(const std::string& path) {
    const std::string suffix = "particle.bin";
    return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads a binary file through the same reader the engine side provides and prints it as JSON. json
// is assigned only on success, so a failed dump leaves the caller's text as it was.
bool dumpParticleExFile(const std::string& path, std::string& json, std::string& error) {
    eng::Data bytes;
    if (!datapack::json::readDumpedFile(path, bytes, error)) return false;
    qk::InputStream stream(bytes.data(), bytes.size());
    ExtendParticleFile file;
    if (!qk::readExtendParticleFile(stream, file)) {
        error = path + " is not a whole particle.bin (see the line above)";
        return false;
    }
    json = particleExToJson(file);
    return true;
}

} // namespace datapack
