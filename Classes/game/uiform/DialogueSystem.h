#pragma once

#include "veskCore/component/SingletonT.h"

// The story chapters, as far as the loading form asks; the story comes with
// its own forms. Until then no chapter is finished.
class DialogueSystem : public qk::SingletonT<DialogueSystem> {
public:
    int getOverChapterCount() const { return overChaptersForTests; }

    int overChaptersForTests = 0;

private:
    friend class qk::SingletonT<DialogueSystem>;
    DialogueSystem() = default;
};
