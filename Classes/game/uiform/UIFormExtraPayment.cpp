/*
 * Fills a sale form from the offer that ExtraSystem picks and wires its buy button. The
 * constructor registers the closing refresh first, then sets the price, places the image and only
 * then stores the pay id and wires the tap. Each missing piece ends the setup early, so a form
 * without an image has no pay id and no wired button.
 */
#include "game/uiform/UIFormExtraPayment.h"

#include "eng/Director.h"
#include "eng/Sprite.h"
#include "eng/TextureCache.h"
#include "game/uiform/FormTap.h"
#include "profile/ExtraSystem.h"
#include "profile/GameData.h"
#include "profile/VelaSDK.h"
#include "profile/net/Picture.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/ui/UIManager.h"

namespace vesk {

namespace {
// The file when it decodes, else the cached texture; null with neither.
eng::Sprite* campaignImage(const ExtraSystem::PayInfo& info) {
    const std::string path = ExtraSystem::imagePath(info);
    if (Picture::isStored(path)) return eng::Sprite::create(path);
    eng::Texture2D* texture = eng::Director::instance()->getTextureCache()->getTextureForKey(ExtraSystem::imageKey(info));
    return texture ? eng::Sprite::createWithTexture(texture) : nullptr;
}
} // namespace

UIFormExtraPayment::UIFormExtraPayment(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    // Registered ahead of the early returns, so "ExtraPayAbout" also closes a form that found no
    // offer.
    qk::UIManager::getInstance()->registerUIRefreshFunctionWithName("ExtraPayAbout", this, [this] {
        setTouchEnable(false);
        qk::UIManager::getInstance()->callUIRefreshFunctionsWithName("RemovePiggyUI", false);
        runOutAction();
    });

    const ExtraSystem::PayInfo* offer = ExtraSystem::getInstance()->pickOffer();
    if (!offer) return;
    if (const LocalPayInfo* price = GameData::getInstance()->getLocalPayInfo(offer->payId)) {
        setLabelText(this, "tb1", price->price);
    }
    qk::UIBase* holder = getChildByName("or4");
    eng::Sprite* image = holder ? campaignImage(*offer) : nullptr;
    if (!image) return;
    holder->addChild(image, 0, kImageName);
    _payId = offer->payId;
    // The tap captures the number by value, so it needs neither the form nor the offer record
    // later.
    const int payId = _payId;
    onTap(this, "bt1", [payId](qk::UIBase*) { qk::Tools::pushFunctionToVelaThread([payId] { VelaSDK::pay(payId); }); });
}

} // namespace vesk
