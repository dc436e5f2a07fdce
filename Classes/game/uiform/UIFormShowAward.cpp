#include "game/uiform/UIFormShowAward.h"

namespace vesk {

UIFormShowAward::UIFormShowAward(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {}

void UIFormShowAward::initUIWithData(const ShowAwardData& data) { _data = data; }

} // namespace vesk
