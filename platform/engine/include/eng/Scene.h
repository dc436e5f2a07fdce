#pragma once

#include "eng/Node.h"

namespace eng {

class Camera;

// Root of a running tree: its size is the window size at init, it ignores its
// anchor, and it visits under its own default camera.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

    Camera* getDefaultCamera() const;

    void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Scene();
    ~Scene() override;

private:
    Camera* _defaultCamera = nullptr;
};

} // namespace eng
