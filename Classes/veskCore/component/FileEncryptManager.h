#pragma once

#include <functional>
#include <memory>
#include <string>

#include "eng/Value.h"
#include "veskCore/component/SingletonT.h"

namespace qk {

class FileUtilsExtendAndroid;

// The asset layer: installs the file utility that assembles split assets
// from their ".meta" companions, and does the assembling.
class FileEncryptManager : public SingletonT<FileEncryptManager> {
public:
    using UtilityFactory = std::function<std::unique_ptr<FileUtilsExtendAndroid>()>;

    // The first call installs the asset layer as the engine's file utility
    // (the engine's own stays when the new one fails to init); later calls do nothing.
    void active();
    bool isActive() const { return _active; }

    // The asset a companion describes: the first piece unscrambled, then the
    // second. Empty when the companion is missing or malformed or names a piece
    // outside the asset root; a piece that cannot be read adds nothing.
    eng::Data getUnencryptData(const std::string& companionName);
    std::string getUnencryptString(const std::string& companionName);

    // True for a relative name inside the asset root: not empty, not absolute,
    // no ".." component, no backslash, no NUL.
    static bool isSafePieceName(const std::string& name);

    // Tests only: what active() creates. destroyInstance() forgets it along with the flag.
    void setUtilityFactoryForTests(UtilityFactory factory) { _factory = std::move(factory); }

private:
    friend class SingletonT<FileEncryptManager>;
    FileEncryptManager() = default;

    bool _active = false;
    UtilityFactory _factory;
};

} // namespace qk
