/*
 * Loads the configured resources step by step while a screen waits. The loader is attached to its
 * owner, given the file list and both callbacks, and only then started, because an empty list
 * completes inside load itself. After that update does the work, and the completion callback has
 * the loader removed.
 */
#include "game/cover/LoadResourceProcessor.h"

#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Ref.h"
#include "eng/Scheduler.h"
#include "eng/SpriteFrameCache.h"
#include "eng/TextureCache.h"
#include "veskCore/component/ResourceManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/ParticleDataManager.h"

namespace vesk {

FrameLoader* FrameLoader::create() {
    return eng::finishCreate(new (std::nothrow) FrameLoader(), [](FrameLoader* l) { return l->init(); });
}

void FrameLoader::load(std::vector<File> files) {
    if (_loading) return;
    if (files.empty()) {
        complete();
        return;
    }
    _files = std::move(files);
    _next = 0;
    _loading = true;
    scheduleUpdate();
}

void FrameLoader::update(float) {
    if (!_loading || _next >= _files.size()) return;
    const std::size_t index = _next;
    syncLoad(_files[index]);
    if (onFileLoaded) onFileLoaded(index, _files.size());
    if (++_next < _files.size()) return;
    // Scheduling and flag are reset before completion is reported, so the handler may already
    // start another load.
    unscheduleUpdate();
    _loading = false;
    complete();
}

void FrameLoader::complete() {
    if (onLoaderCompleted) {
        // A copy is called because the handler set by start clears onLoaderCompleted, which would
        // destroy the function while it runs.
        auto done = onLoaderCompleted;
        done();
    }
}

// Results are dropped: the calls are made so that the managers have the data ready later. A kind
// without a case loads nothing but still counts as progress.
void FrameLoader::syncLoad(const File& file) {
    const std::string& path = file.first;
    switch (file.second) {
    case ResourceManager::kPlist: qk::ParticleDataManager::getInstance()->getParticleValueMapBy(path); break;
    case ResourceManager::kMusic: qk::SoundManager::getInstance()->preloadMusic(path); break;
    case ResourceManager::kSound: qk::SoundManager::getInstance()->preloadSound(path); break;
    case ResourceManager::kPng:
    case ResourceManager::kJpg: eng::Director::instance()->getTextureCache()->addImage(path); break;
    case ResourceManager::kSkeleton: qk::EditorDataManager::getInstance()->getSpineAnimationDataBy(path); break;
    case ResourceManager::kTexture: eng::SpriteFrameCache::instance()->addSpriteFramesWithFile(path); break;
    default: break;
    }
}

FrameLoader* LoadResourceProcessor::start(eng::Node* owner, std::function<void(float)> progress,
                                          std::function<void()> done) {
    if (!owner) return nullptr;
    FrameLoader* loader = FrameLoader::create();
    owner->addChild(loader);
    std::vector<FrameLoader::File> files;
    ResourceManager::getInstance()->initFrameLoader(
        [&files](const std::string& file, int kind) { files.emplace_back(file, kind); });
    loader->onFileLoaded = [progress](std::size_t index, std::size_t count) {
        // The index is that of the file just loaded, counted from 0, so four files report 0, 25,
        // 50 and 75. 100 is not reached; the end is told by done.
        if (progress) progress(static_cast<float>(index) * 100.0f / static_cast<float>(count));
    };
    loader->onLoaderCompleted = [loader, done] {
        loader->onLoaderCompleted = nullptr;
        if (done) done();
        // Not inside its own update: the next main-thread turn removes it.
        eng::WeakRef<eng::Node> weak(loader);
        // Held weakly, as the owner may have dropped the loader before that turn comes.
        eng::Director::instance()->getScheduler()->performInMainThread([weak] {
            if (eng::Node* node = weak.get()) node->removeFromParent();
        });
    };
    // With an empty list, done has already run when start returns.
    loader->load(std::move(files));
    return loader;
}

} // namespace vesk
