#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skel/Color.h"

namespace skel {

class Event;
class Skeleton;
class VertexAttachment;

// The kind numbers are part of the game's contract.
enum class TimelineType {
    Rotate = 0,
    Translate = 1,
    Scale = 2,
    Shear = 3,
    Attachment = 4,
    Color = 5,
    Deform = 6,
    Event = 7,
    DrawOrder = 8,
    IkConstraint = 9,
    TransformConstraint = 10,
    PathConstraintPosition = 11,
    PathConstraintSpacing = 12,
    PathConstraintMix = 13,
    TwoColor = 14,
};

// Keys over time. Every kind is its own class, so callers can tell them apart
// by exact type. Between keys values are linear unless the earlier key is
// stepped; before the first key a timeline leaves the pose alone.
class Timeline {
public:
    virtual ~Timeline() = default;
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    virtual TimelineType getType() const = 0;
    // (kind << 24) | index; for a rotate timeline that is just its bone index.
    int getPropertyId() const { return (static_cast<int>(getType()) << 24) | _index; }

    int getFrameCount() const { return static_cast<int>(_times.size()); }
    // 0 outside the frames.
    float getFrameTime(int frame) const;
    float getLastFrameTime() const { return _times.empty() ? 0.0f : _times.back(); }
    bool isStepped(int frame) const;
    void setStepped(int frame, bool stepped);

    // Poses the skeleton for one animation time. Event timelines do nothing here.
    virtual void apply(Skeleton& skeleton, float time) const = 0;

protected:
    Timeline(int frameCount, int index);

    // The last frame at or before time, or -1 before the first.
    int frameAt(float time) const;
    // How far time is from frame to frame + 1 (0 when stepped or at the end).
    float mixAt(int frame, float time) const;
    bool validFrame(int frame) const { return frame >= 0 && frame < getFrameCount(); }

    std::vector<float> _times;
    std::vector<uint8_t> _stepped;
    int _index;
};

// Timelines of a fixed number of floats per key.
class CurveTimeline : public Timeline {
public:
    int getValuesPerFrame() const { return _valuesPerFrame; }
    // 0 outside the frames.
    float getFrameValue(int frame, int value) const;
    void setFrameValues(int frame, float time, const float* values);

protected:
    CurveTimeline(int frameCount, int index, int valuesPerFrame);
    // Linear (or stepped) value at time; false before the first key.
    bool valueAt(float time, int value, float& out) const;
    // Frame and mix at time; false before the first key.
    bool locate(float time, int& frame, float& mix) const;

    int _valuesPerFrame;
    std::vector<float> _values;
};

class RotateTimeline : public CurveTimeline {
public:
    RotateTimeline(int frameCount, int boneIndex) : CurveTimeline(frameCount, boneIndex, 1) {}
    TimelineType getType() const override { return TimelineType::Rotate; }
    int getBoneIndex() const { return _index; }
    // Degrees added to the setup rotation; keys interpolate the short way round.
    void setFrame(int frame, float time, float angle);
    void apply(Skeleton& skeleton, float time) const override;
};

class TranslateTimeline : public CurveTimeline {
public:
    TranslateTimeline(int frameCount, int boneIndex) : CurveTimeline(frameCount, boneIndex, 2) {}
    TimelineType getType() const override { return TimelineType::Translate; }
    int getBoneIndex() const { return _index; }
    // Added to the setup position.
    void setFrame(int frame, float time, float x, float y);
    void apply(Skeleton& skeleton, float time) const override;
};

class ScaleTimeline : public CurveTimeline {
public:
    ScaleTimeline(int frameCount, int boneIndex) : CurveTimeline(frameCount, boneIndex, 2) {}
    TimelineType getType() const override { return TimelineType::Scale; }
    int getBoneIndex() const { return _index; }
    // Multiplies the setup scale.
    void setFrame(int frame, float time, float x, float y);
    void apply(Skeleton& skeleton, float time) const override;
};

class ShearTimeline : public CurveTimeline {
public:
    ShearTimeline(int frameCount, int boneIndex) : CurveTimeline(frameCount, boneIndex, 2) {}
    TimelineType getType() const override { return TimelineType::Shear; }
    int getBoneIndex() const { return _index; }
    // Added to the setup shear.
    void setFrame(int frame, float time, float x, float y);
    void apply(Skeleton& skeleton, float time) const override;
};

class ColorTimeline : public CurveTimeline {
public:
    ColorTimeline(int frameCount, int slotIndex) : CurveTimeline(frameCount, slotIndex, 4) {}
    TimelineType getType() const override { return TimelineType::Color; }
    int getSlotIndex() const { return _index; }
    void setFrame(int frame, float time, const Color& color);
    void apply(Skeleton& skeleton, float time) const override;
};

class TwoColorTimeline : public CurveTimeline {
public:
    TwoColorTimeline(int frameCount, int slotIndex) : CurveTimeline(frameCount, slotIndex, 7) {}
    TimelineType getType() const override { return TimelineType::TwoColor; }
    int getSlotIndex() const { return _index; }
    // The dark colour's alpha is not used.
    void setFrame(int frame, float time, const Color& light, const Color& dark);
    void apply(Skeleton& skeleton, float time) const override;
};

class AttachmentTimeline : public Timeline {
public:
    AttachmentTimeline(int frameCount, int slotIndex);
    TimelineType getType() const override { return TimelineType::Attachment; }
    int getSlotIndex() const { return _index; }
    // An empty name clears the slot.
    void setFrame(int frame, float time, const std::string& attachmentName);
    const std::string& getAttachmentName(int frame) const;
    void apply(Skeleton& skeleton, float time) const override;

private:
    std::vector<std::string> _names;
};

// Vertex offsets from the attachment's own vertices, for one attachment of one slot.
class DeformTimeline : public Timeline {
public:
    DeformTimeline(int frameCount, int slotIndex, VertexAttachment* attachment);
    TimelineType getType() const override { return TimelineType::Deform; }
    int getSlotIndex() const { return _index; }
    VertexAttachment* getAttachment() const { return _attachment; }
    // offsets: one float per vertex coordinate; shorter lists are padded with 0.
    void setFrame(int frame, float time, std::vector<float> offsets);
    const std::vector<float>& getOffsets(int frame) const;
    // Only while the slot shows this timeline's attachment.
    void apply(Skeleton& skeleton, float time) const override;

private:
    VertexAttachment* _attachment;
    std::vector<std::vector<float>> _offsets;
};

class EventTimeline : public Timeline {
public:
    explicit EventTimeline(int frameCount);
    ~EventTimeline() override;
    TimelineType getType() const override { return TimelineType::Event; }
    // Takes the event; its time is the key's time.
    void setFrame(int frame, Event* event);
    Event* getEvent(int frame) const;
    void apply(Skeleton& skeleton, float time) const override;
    // Keys in (lastTime, time], in time order; every key up to time when lastTime < 0.
    void collect(float lastTime, float time, std::vector<Event*>& out) const;

private:
    std::vector<std::unique_ptr<Event>> _events;
};

class DrawOrderTimeline : public Timeline {
public:
    explicit DrawOrderTimeline(int frameCount);
    TimelineType getType() const override { return TimelineType::DrawOrder; }
    // Slot indexes, front last; empty means the setup order.
    void setFrame(int frame, float time, std::vector<int> drawOrder);
    const std::vector<int>& getDrawOrder(int frame) const;
    void apply(Skeleton& skeleton, float time) const override;

private:
    std::vector<std::vector<int>> _orders;
};

// Constraint timelines are kept as data; applying them changes nothing.
class ConstraintDataTimeline : public CurveTimeline {
public:
    int getConstraintIndex() const { return _index; }
    void apply(Skeleton& skeleton, float time) const override;

protected:
    using CurveTimeline::CurveTimeline;
};

// mix, bend direction
class IkConstraintTimeline : public ConstraintDataTimeline {
public:
    static constexpr int kValues = 2;
    IkConstraintTimeline(int frameCount, int constraintIndex) : ConstraintDataTimeline(frameCount, constraintIndex, kValues) {}
    TimelineType getType() const override { return TimelineType::IkConstraint; }
};

// rotate, translate, scale and shear mixes
class TransformConstraintTimeline : public ConstraintDataTimeline {
public:
    static constexpr int kValues = 4;
    TransformConstraintTimeline(int frameCount, int constraintIndex)
        : ConstraintDataTimeline(frameCount, constraintIndex, kValues) {}
    TimelineType getType() const override { return TimelineType::TransformConstraint; }
};

class PathConstraintPositionTimeline : public ConstraintDataTimeline {
public:
    static constexpr int kValues = 1;
    PathConstraintPositionTimeline(int frameCount, int constraintIndex)
        : ConstraintDataTimeline(frameCount, constraintIndex, kValues) {}
    TimelineType getType() const override { return TimelineType::PathConstraintPosition; }
};

class PathConstraintSpacingTimeline : public ConstraintDataTimeline {
public:
    static constexpr int kValues = 1;
    PathConstraintSpacingTimeline(int frameCount, int constraintIndex)
        : ConstraintDataTimeline(frameCount, constraintIndex, kValues) {}
    TimelineType getType() const override { return TimelineType::PathConstraintSpacing; }
};

// rotate and translate mixes
class PathConstraintMixTimeline : public ConstraintDataTimeline {
public:
    static constexpr int kValues = 2;
    PathConstraintMixTimeline(int frameCount, int constraintIndex)
        : ConstraintDataTimeline(frameCount, constraintIndex, kValues) {}
    TimelineType getType() const override { return TimelineType::PathConstraintMix; }
};

} // namespace skel
