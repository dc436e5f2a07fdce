/*
 * Returns the engine's shared services to their starting state between tests. The director goes
 * early, so that its scenes are released while the caches, files and audio have not yet been
 * reset. The last drain ends objects that the later resets left in the pool.
 */
#include "eng/Engine.h"

#include "eng/AudioEngine.h"
#include "eng/Clock.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Http.h"
#include "eng/MessageBox.h"
#include "eng/Platform.h"
#include "eng/Program.h"
#include "eng/Random.h"
#include "eng/Ref.h"
#include "eng/RenderView.h"
#include "eng/SpriteFrameCache.h"
#include "eng/TextureCache.h"
#include "eng/UserStore.h"

namespace eng {

void resetForTests() {
    HttpClient::resetForTests();
    Director::instance()->resetForTests();
    AutoreleasePool::drain();
    SpriteFrameCache::resetForTests();
    ProgramCache::resetForTests();
    // The director creates the texture cache on request, so this call is valid even when no
    // texture was used.
    Director::instance()->getTextureCache()->resetForTests();
    Platform::resetForTests();
    RenderView::resetForTests();
    // Before files: the store may be open in the default writable folder.
    UserStore::resetForTests();
    FileUtils::resetForTests();
    resetClockForTests();
    resetRandomForTests();
    AudioEngine::resetForTests();
    Device::resetForTests();
    test::clearMessageBoxes();
    AutoreleasePool::drain();
}

} // namespace eng
