#pragma once

#include "game/uiform/UIFormItemUse.h"

namespace vesk {

// The booster confirm's earlier name.
using UIFormPropUse = UIFormItemUse;

} // namespace vesk
