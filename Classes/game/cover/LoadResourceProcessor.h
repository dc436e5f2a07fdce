#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "eng/Node.h"

namespace vesk {

// Loads one listed file a frame. A child node of whoever waits for it, so it
// stops when that owner leaves.
class FrameLoader : public eng::Node {
public:
    using File = std::pair<std::string, int>; // path, ResourceManager kind
    static FrameLoader* create();

    // Completion at once for an empty list; nothing while a load runs.
    void load(std::vector<File> files);
    void update(float dt) override;
    // Loads one file by its kind now.
    static void syncLoad(const File& file);
    bool isLoading() const { return _loading; }

    std::function<void(std::size_t index, std::size_t count)> onFileLoaded;
    std::function<void()> onLoaderCompleted;

private:
    FrameLoader() = default;
    void complete();

    std::vector<File> _files;
    std::size_t _next = 0;
    bool _loading = false;
};

// The resource configuration's files through a frame loader, reporting
// percent = index * 100 / count after each file; removes itself when done.
class LoadResourceProcessor {
public:
    static FrameLoader* start(eng::Node* owner, std::function<void(float)> progress, std::function<void()> done);
};

} // namespace vesk
