#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "eng/Math.h"

namespace qk {

class InputStream;

// The parsed content of one frame-clip file ("ANIMATION/<name>.actor"),
// shared by every player of that file. Indices read from the file are checked
// once here: a reference to a missing entry becomes -1 (no image, no module,
// no transform, no frame, no box), and a range running past its table is cut
// to what exists.
class AnimationData {
public:
    enum KeyFrameBaseType { BaseType0 = 0, BaseType1 = 1, BaseType2 = 2, BaseType3 = 3 };

    struct Image {
        std::string name;
        std::string path;               // "vfs/" + name
        std::vector<std::string> suits; // "vfs/" + suit + ".png"
    };
    struct Module {
        int image = -1;
        eng::Rect rect;
    };
    struct Frame {
        int collisionBox = -1;
        int attackBox = -1;
        int layerCount = 0;
        int firstPlacement = 0;
    };
    struct Placement {
        int kind = 0;
        int module = -1;
        eng::Vec2 position; // (x, -y) as stored
        int colorTransform = -1;
    };
    struct Action {
        int frameCount = 0;
        int firstFrame = 0;
    };
    struct ActionFrame {
        int duration = 0; // ticks
        int frameId = -1;
        int soundId = -1;
        bool keyFrame = false;
    };
    struct ColorTransform {
        float rotation = 0;
        float scaleX = 1, scaleY = 1;
        uint8_t opacity = 255;
        eng::Color3B color = eng::Color3B::White;
    };

    // Null when the file cannot be read or is malformed.
    static std::shared_ptr<AnimationData> createWithFileName(const std::string& path);
    // False for a stream that ends early or holds a negative count.
    bool initWithStream(InputStream& stream);
    // A box stored as x1, y1, x2, y2, as the rectangle (x1, y1, x2 - x1, y2 - y1).
    static eng::Rect readBox(InputStream& stream);

    int getActionCount() const { return static_cast<int>(_actions.size()); }
    // 0 for an action outside the list.
    int getFrameCount(int action) const;
    int getMaxLayers() const { return _maxLayers; }

    // Null outside the tables.
    const ActionFrame* getActionFrame(int action, int frame) const;
    const Frame* getFrame(int frameId) const;
    const Placement* getPlacement(int index) const;
    const Module* getModule(int index) const;
    const Image* getImage(int index) const;
    const ColorTransform* getColorTransform(int index) const;

    // 0 outside the list (and -1 for a frame id the file did not have).
    int getFrameID(int action, int frame) const;
    bool isKeyFrame(int action, int frame) const;
    int getKeyFrameBaseData(int action, int frame, KeyFrameBaseType type) const;
    int getKeyFrameCustomData(int action, int frame, int key) const;
    // (-1, -1, -1, -1) when absent.
    eng::Rect getKeyFrameCustomZoneData(int action, int frame, int key) const;
    bool isKeyFrameBaseDataExist(int action, int frame, KeyFrameBaseType type) const;
    bool isKeyFrameCustomDataExist(int action, int frame, int key) const;
    bool isKeyFrameCustomZoneDataExist(int action, int frame, int key) const;
    // The zero rectangle when the frame names no box.
    eng::Rect getCollisionBox(int action, int frame) const;
    eng::Rect getAttackBox(int action, int frame) const;
    bool isSuitIDVaild(int image, int suit) const;

    const std::vector<Image>& getImages() const { return _images; }
    const std::vector<Module>& getModules() const { return _modules; }
    const std::vector<Frame>& getFrames() const { return _frames; }
    const std::vector<Placement>& getPlacements() const { return _placements; }
    const std::vector<Action>& getActions() const { return _actions; }
    const std::vector<ActionFrame>& getActionFrames() const { return _actionFrames; }
    const std::vector<eng::Rect>& getCollisionBoxes() const { return _collisionBoxes; }
    const std::vector<eng::Rect>& getAttackBoxes() const { return _attackBoxes; }
    const std::vector<ColorTransform>& getColorTransforms() const { return _transforms; }
    const std::map<std::pair<int, int>, int>& getBaseValues() const { return _baseValues; }
    const std::map<std::pair<int, int>, int>& getCustomValues() const { return _customValues; }
    const std::map<std::pair<int, int>, eng::Rect>& getCustomZones() const { return _customZones; }

private:
    bool parse(InputStream& stream);
    // The global index of an action's frame, or -1.
    int actionFrameIndex(int action, int frame) const;
    void checkIndices();

    std::vector<Image> _images;
    std::vector<Module> _modules;
    std::vector<Frame> _frames;
    std::vector<Placement> _placements;
    std::vector<Action> _actions;
    std::vector<ActionFrame> _actionFrames;
    std::vector<eng::Rect> _collisionBoxes;
    std::vector<eng::Rect> _attackBoxes;
    std::vector<ColorTransform> _transforms;
    std::map<std::pair<int, int>, int> _baseValues;   // (action frame, base type)
    std::map<std::pair<int, int>, int> _customValues; // (action frame, key)
    std::map<std::pair<int, int>, eng::Rect> _customZones;
    int _maxLayers = 0;
};

} // namespace qk
