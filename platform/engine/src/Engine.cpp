#include "eng/Engine.h"

#include "eng/AudioEngine.h"
#include "eng/Clock.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/MessageBox.h"
#include "eng/Platform.h"
#include "eng/Random.h"
#include "eng/Ref.h"
#include "eng/RenderView.h"

namespace eng {

void resetForTests() {
    Director::instance()->resetForTests();
    AutoreleasePool::drain();
    Platform::resetForTests();
    RenderView::resetForTests();
    FileUtils::resetForTests();
    resetClockForTests();
    resetRandomForTests();
    AudioEngine::resetForTests();
    Device::resetForTests();
    test::clearMessageBoxes();
    AutoreleasePool::drain();
}

} // namespace eng
