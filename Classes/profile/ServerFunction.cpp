#include "profile/ServerFunction.h"

#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace qk {

void ServerFunction::cacheImage(const std::string&, TextureCompletion completion) {
    if (!completion) return;
    eng::Director::instance()->getScheduler()->performInMainThread([completion] { completion(nullptr); });
}

void ServerFunction::installRichTextImageFetch() { UIRichTextSimple::setImageFetchFunction(&ServerFunction::cacheImage); }

} // namespace qk
