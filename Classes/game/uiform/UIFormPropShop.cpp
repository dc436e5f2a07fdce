#include "game/uiform/UIFormPropShop.h"

namespace vesk {

UIFormPropShop::UIFormPropShop(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {}

void UIFormPropShop::initWithProp(const Prop* prop, int skin) {
    _prop = prop;
    _skin = skin;
}

} // namespace vesk
