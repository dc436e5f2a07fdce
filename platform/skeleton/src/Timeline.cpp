/*
 * Samples keyed animation tracks and writes the result to a skeleton's bones, slots and draw
 * order. Timeline holds the key times and finds the key in force and the fraction toward the next
 * one; CurveTimeline adds interpolated floats for the bone and color tracks. Keys must be filled
 * in ascending time order, because the lookup is a binary search. Before the first key, apply
 * leaves its target as it was. Events are the exception: they are fetched through collect, and
 * apply does nothing for them.
 */
#include "skel/Timeline.h"

#include <algorithm>
#include <cmath>

#include "skel/Attachment.h"
#include "skel/Bone.h"
#include "skel/BoneData.h"
#include "skel/Event.h"
#include "skel/Skeleton.h"
#include "skel/Slot.h"
#include "skel/SlotData.h"

namespace skel {

namespace {

Bone* boneAt(Skeleton& skeleton, int index) {
    const auto& bones = skeleton.getBones();
    return index >= 0 && index < static_cast<int>(bones.size()) ? bones[static_cast<std::size_t>(index)] : nullptr;
}

Slot* slotAt(Skeleton& skeleton, int index) {
    const auto& slots = skeleton.getSlots();
    return index >= 0 && index < static_cast<int>(slots.size()) ? slots[static_cast<std::size_t>(index)] : nullptr;
}

// The difference b - a brought into (-180, 180].
float shortestDelta(float a, float b) {
    // fmod leaves a value between -360 and 360, so one correction is enough: from 170 to -170 the
    // raw difference is -340, which becomes 20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    else if (d <= -180) d += 360;
    return d;
}

// The getters return references, so an invalid frame needs an object that outlives the call.
const std::string kNoName;
const std::vector<float> kNoOffsets;
const std::vector<int> kNoOrder;

} // namespace

// A negative frame count is treated as zero. Times and stepped flags have the same length, so one
// frame check covers both.
Timeline::Timeline(int frameCount, int index)
    : _times(static_cast<std::size_t>(std::max(frameCount, 0)), 0.0f),
      _stepped(static_cast<std::size_t>(std::max(frameCount, 0)), 0),
      _index(index) {}

float Timeline::getFrameTime(int frame) const { return validFrame(frame) ? _times[static_cast<std::size_t>(frame)] : 0.0f; }

bool Timeline::isStepped(int frame) const { return validFrame(frame) && _stepped[static_cast<std::size_t>(frame)]; }

void Timeline::setStepped(int frame, bool stepped) {
    if (validFrame(frame)) _stepped[static_cast<std::size_t>(frame)] = stepped ? 1 : 0;
}

int Timeline::frameAt(float time) const {
    if (_times.empty() || time < _times.front()) return -1;
    // Keys are in time order; the last one at or before time wins.
    auto it = std::upper_bound(_times.begin(), _times.end(), time);
    return static_cast<int>(it - _times.begin()) - 1;
}

// Zero means hold the key: it is the last one, it is stepped, or the next key is not later, which
// would also divide by zero. Keys at 1 and 3 give 0.25 at time 1.5. Callers rely on a positive
// result to mean that frame + 1 exists.
float Timeline::mixAt(int frame, float time) const {
    if (frame < 0 || frame + 1 >= getFrameCount() || _stepped[static_cast<std::size_t>(frame)]) return 0.0f;
    const float t0 = _times[static_cast<std::size_t>(frame)];
    const float t1 = _times[static_cast<std::size_t>(frame) + 1];
    if (t1 <= t0) return 0.0f;
    return std::min(1.0f, std::max(0.0f, (time - t0) / (t1 - t0)));
}

CurveTimeline::CurveTimeline(int frameCount, int index, int valuesPerFrame)
    : Timeline(frameCount, index),
      _valuesPerFrame(valuesPerFrame),
      _values(static_cast<std::size_t>(std::max(frameCount, 0)) * static_cast<std::size_t>(valuesPerFrame), 0.0f) {}

// Values lie frame after frame in one array: with two per frame, value 1 of frame 3 is at index 7.
float CurveTimeline::getFrameValue(int frame, int value) const {
    if (!validFrame(frame) || value < 0 || value >= _valuesPerFrame) return 0.0f;
    return _values[static_cast<std::size_t>(frame * _valuesPerFrame + value)];
}

// The caller's array must hold at least _valuesPerFrame floats, since no length is passed to
// check.
void CurveTimeline::setFrameValues(int frame, float time, const float* values) {
    if (!validFrame(frame)) return;
    _times[static_cast<std::size_t>(frame)] = time;
    for (int i = 0; i < _valuesPerFrame; ++i) _values[static_cast<std::size_t>(frame * _valuesPerFrame + i)] = values[i];
}

// On false, mix is left unset, so callers must test the result before using it.
bool CurveTimeline::locate(float time, int& frame, float& mix) const {
    frame = frameAt(time);
    if (frame < 0) return false;
    mix = mixAt(frame, time);
    return true;
}

// Writes out only on success; the callers pass uninitialized floats and return at once on false.
bool CurveTimeline::valueAt(float time, int value, float& out) const {
    int frame;
    float mix;
    if (!locate(time, frame, mix)) return false;
    const float a = getFrameValue(frame, value);
    out = mix > 0 ? a + (getFrameValue(frame + 1, value) - a) * mix : a;
    return true;
}

void RotateTimeline::setFrame(int frame, float time, float angle) { setFrameValues(frame, time, &angle); }

void RotateTimeline::apply(Skeleton& skeleton, float time) const {
    Bone* bone = boneAt(skeleton, _index);
    int frame;
    float mix;
    if (!bone || !locate(time, frame, mix)) return;
    const float a = getFrameValue(frame, 0);
    float angle = a;
    // Turns the short way round: keys at 350 and 10 give 360 halfway, where plain interpolation
    // would give 180 and swing the bone backwards.
    if (mix > 0) angle = a + shortestDelta(a, getFrameValue(frame + 1, 0)) * mix;
    // Keys are relative to the setup rotation. Starting from the setup value each time keeps
    // repeated calls from adding up.
    bone->setRotation(bone->getData().getRotation() + angle);
}

void TranslateTimeline::setFrame(int frame, float time, float x, float y) {
    const float v[2] = {x, y};
    setFrameValues(frame, time, v);
}

void TranslateTimeline::apply(Skeleton& skeleton, float time) const {
    Bone* bone = boneAt(skeleton, _index);
    float x, y;
    // Both values are read before either is written, so the bone is not left half updated.
    if (!bone || !valueAt(time, 0, x) || !valueAt(time, 1, y)) return;
    bone->setX(bone->getData().getX() + x);
    bone->setY(bone->getData().getY() + y);
}

void ScaleTimeline::setFrame(int frame, float time, float x, float y) {
    const float v[2] = {x, y};
    setFrameValues(frame, time, v);
}

void ScaleTimeline::apply(Skeleton& skeleton, float time) const {
    Bone* bone = boneAt(skeleton, _index);
    float x, y;
    if (!bone || !valueAt(time, 0, x) || !valueAt(time, 1, y)) return;
    // Scale keys are factors on the setup scale, so a key of 1 leaves it as is and 1.5 on a setup
    // scale of 2 gives 3.
    bone->setScaleX(bone->getData().getScaleX() * x);
    bone->setScaleY(bone->getData().getScaleY() * y);
}

void ShearTimeline::setFrame(int frame, float time, float x, float y) {
    const float v[2] = {x, y};
    setFrameValues(frame, time, v);
}

void ShearTimeline::apply(Skeleton& skeleton, float time) const {
    Bone* bone = boneAt(skeleton, _index);
    float x, y;
    if (!bone || !valueAt(time, 0, x) || !valueAt(time, 1, y)) return;
    // Shear keys are added to the setup shear, as translation keys are to the position.
    bone->setShearX(bone->getData().getShearX() + x);
    bone->setShearY(bone->getData().getShearY() + y);
}

void ColorTimeline::setFrame(int frame, float time, const Color& color) {
    const float v[4] = {color.r, color.g, color.b, color.a};
    setFrameValues(frame, time, v);
}

void ColorTimeline::apply(Skeleton& skeleton, float time) const {
    Slot* slot = slotAt(skeleton, _index);
    float c[4];
    if (!slot) return;
    for (int i = 0; i < 4; ++i) {
        if (!valueAt(time, i, c[i])) return;
    }
    // Color keys are absolute and replace the slot's color; the setup color plays no part.
    slot->setColor(Color(c[0], c[1], c[2], c[3]));
}

void TwoColorTimeline::setFrame(int frame, float time, const Color& light, const Color& dark) {
    // The dark color's alpha is not stored, and apply always passes 1 for it.
    const float v[7] = {light.r, light.g, light.b, light.a, dark.r, dark.g, dark.b};
    setFrameValues(frame, time, v);
}

void TwoColorTimeline::apply(Skeleton& skeleton, float time) const {
    Slot* slot = slotAt(skeleton, _index);
    float c[7];
    if (!slot) return;
    for (int i = 0; i < 7; ++i) {
        if (!valueAt(time, i, c[i])) return;
    }
    slot->setColor(Color(c[0], c[1], c[2], c[3]));
    slot->setDarkColor(Color(c[4], c[5], c[6], 1));
}

AttachmentTimeline::AttachmentTimeline(int frameCount, int slotIndex)
    : Timeline(frameCount, slotIndex), _names(static_cast<std::size_t>(std::max(frameCount, 0))) {}

void AttachmentTimeline::setFrame(int frame, float time, const std::string& attachmentName) {
    if (!validFrame(frame)) return;
    _times[static_cast<std::size_t>(frame)] = time;
    _names[static_cast<std::size_t>(frame)] = attachmentName;
}

const std::string& AttachmentTimeline::getAttachmentName(int frame) const {
    return validFrame(frame) ? _names[static_cast<std::size_t>(frame)] : kNoName;
}

// Names cannot be blended, so each key holds until the next one. An empty name clears the slot
// without a lookup.
void AttachmentTimeline::apply(Skeleton& skeleton, float time) const {
    Slot* slot = slotAt(skeleton, _index);
    const int frame = frameAt(time);
    if (!slot || frame < 0) return;
    const std::string& name = _names[static_cast<std::size_t>(frame)];
    slot->setAttachmentByName(name, name.empty() ? nullptr : skeleton.getAttachment(_index, name));
}

DeformTimeline::DeformTimeline(int frameCount, int slotIndex, VertexAttachment* attachment)
    : Timeline(frameCount, slotIndex), _attachment(attachment), _offsets(static_cast<std::size_t>(std::max(frameCount, 0))) {}

void DeformTimeline::setFrame(int frame, float time, std::vector<float> offsets) {
    if (!validFrame(frame)) return;
    _times[static_cast<std::size_t>(frame)] = time;
    _offsets[static_cast<std::size_t>(frame)] = std::move(offsets);
}

const std::vector<float>& DeformTimeline::getOffsets(int frame) const {
    return validFrame(frame) ? _offsets[static_cast<std::size_t>(frame)] : kNoOffsets;
}

void DeformTimeline::apply(Skeleton& skeleton, float time) const {
    Slot* slot = slotAt(skeleton, _index);
    // The offsets fit only this attachment, so a slot showing another one is skipped. A timeline
    // that switches the slot to this attachment therefore has to be applied first, and the switch
    // itself clears the deform.
    if (!slot || !_attachment || slot->getAttachment() != _attachment) return;
    const int frame = frameAt(time);
    if (frame < 0) return;
    const float mix = mixAt(frame, time);
    const std::vector<float>& setup = _attachment->getVertices();
    const std::vector<float>& a = _offsets[static_cast<std::size_t>(frame)];
    // Without a mix b is simply a, which avoids reading past the last key.
    const std::vector<float>& b = mix > 0 ? _offsets[static_cast<std::size_t>(frame) + 1] : a;
    std::vector<float>& deform = slot->getDeform();
    deform.resize(setup.size());
    for (std::size_t i = 0; i < setup.size(); ++i) {
        // Offset lists may be shorter than the vertex list, or empty; missing entries count as
        // zero. The result is a full position: setup 10 with offsets 2 and 6 at mix 0.25 gives 13.
        const float va = i < a.size() ? a[i] : 0.0f;
        const float vb = i < b.size() ? b[i] : 0.0f;
        deform[i] = setup[i] + va + (vb - va) * mix;
    }
}

EventTimeline::EventTimeline(int frameCount)
    : Timeline(frameCount, 0), _events(static_cast<std::size_t>(std::max(frameCount, 0))) {}

// Defined here, where Event.h is included, so that deleting the owned events sees the complete
// type.
EventTimeline::~EventTimeline() = default;

// Takes ownership of the event in every case: with an invalid frame it is deleted at once, so the
// caller must not use the pointer afterwards. The key time comes from the event itself, or is 0
// for a null event.
void EventTimeline::setFrame(int frame, Event* event) {
    if (!validFrame(frame)) {
        delete event;
        return;
    }
    _times[static_cast<std::size_t>(frame)] = event ? event->getTime() : 0.0f;
    _events[static_cast<std::size_t>(frame)].reset(event);
}

Event* EventTimeline::getEvent(int frame) const {
    return validFrame(frame) ? _events[static_cast<std::size_t>(frame)].get() : nullptr;
}

void EventTimeline::apply(Skeleton& skeleton, float time) const {
    (void)skeleton;
    (void)time;
}

void EventTimeline::collect(float lastTime, float time, std::vector<Event*>& out) const {
    for (std::size_t i = 0; i < _events.size(); ++i) {
        const float t = _times[i];
        const bool after = lastTime < 0 ? true : t > lastTime;
        if (after && t <= time && _events[i]) out.push_back(_events[i].get());
    }
}

DrawOrderTimeline::DrawOrderTimeline(int frameCount)
    : Timeline(frameCount, 0), _orders(static_cast<std::size_t>(std::max(frameCount, 0))) {}

void DrawOrderTimeline::setFrame(int frame, float time, std::vector<int> drawOrder) {
    if (!validFrame(frame)) return;
    _times[static_cast<std::size_t>(frame)] = time;
    _orders[static_cast<std::size_t>(frame)] = std::move(drawOrder);
}

const std::vector<int>& DrawOrderTimeline::getDrawOrder(int frame) const {
    return validFrame(frame) ? _orders[static_cast<std::size_t>(frame)] : kNoOrder;
}

void DrawOrderTimeline::apply(Skeleton& skeleton, float time) const {
    const int frame = frameAt(time);
    if (frame < 0) return;
    const std::vector<int>& order = _orders[static_cast<std::size_t>(frame)];
    const auto& slots = skeleton.getSlots();
    std::vector<Slot*>& drawOrder = skeleton.getDrawOrder();
    // An empty order stands for the skeleton's own slot order, which is also the fallback when the
    // count does not match.
    if (order.empty() || order.size() != slots.size()) {
        drawOrder = slots;
        return;
    }
    // Built aside, so that an invalid index leaves the current draw order untouched. An order of
    // 2, 0, 1 puts slot 2 first.
    std::vector<Slot*> next;
    next.reserve(order.size());
    for (int index : order) {
        Slot* slot = slotAt(skeleton, index);
        if (!slot) return; // made for other data
        next.push_back(slot);
    }
    drawOrder = std::move(next);
}

void ConstraintDataTimeline::apply(Skeleton& skeleton, float time) const {
    (void)skeleton;
    (void)time;
}

} // namespace skel
