#pragma once

#include "eng/Math.h"
#include "eng/Ref.h"
#include "eng/Sprite.h"

namespace eng {
class EventListenerCustom;
class Texture2D;
} // namespace eng

namespace qk {

// A sprite drawn through a box blur of the given radius and sample count;
// the form manager shows the screenshot behind pop-ups through it.
class SpriteBlur : public eng::Sprite {
public:
    static SpriteBlur* create(eng::Sprite* sprite, float radius, float sampleNum);
    static SpriteBlur* createWithTexture(eng::Texture2D* texture, float radius, float sampleNum);

    using eng::Sprite::initWithTexture;
    bool initWithTexture(eng::Texture2D* texture, const eng::Rect& rect, float radius, float sampleNum);
    void initGLProgram();

    void setBlurRadius(float radius);
    void setBlurSampleNum(float sampleNum);
    float getBlurRadius() const { return _blurRadius; }
    float getBlurSampleNum() const { return _blurSampleNum; }

protected:
    SpriteBlur();
    ~SpriteBlur() override;

private:
    float _blurRadius = 0;
    float _blurSampleNum = 0;
    eng::RefPtr<eng::EventListenerCustom> _rendererRecreated;
};

} // namespace qk
