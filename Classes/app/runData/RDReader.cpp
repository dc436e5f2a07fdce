/*
 * Gives the records typed access to cells and row links, passing table, row and column on to the
 * shared EditorDataManager. It keeps no state of its own, so what it returns depends on the tables
 * loaded there at the time of the call.
 */
#include "app/runData/RDReader.h"

#include "veskCore/component/editorData/EditorDataManager.h"

namespace vesk {

namespace {

qk::EditorDataManager* tables() { return qk::EditorDataManager::getInstance(); }

bool isIntKind(int16_t kind) {
    using K = qk::EditorDataManager;
    return kind == K::kInt32 || kind == K::kInt16A || kind == K::kInt16B || kind == K::kInt16C;
}

} // namespace

// Table numbers start at 0, so with 28 tables the last valid number is 27.
bool RDReader::hasTable(int t) { return t >= 0 && t < tables()->getTableCount(); }

int RDReader::rowCount(int t) { return tables()->getDataCountByType(t); }

int RDReader::getInt(int t, int r, int c) { return tables()->getValue<int>(t, r, c); }

int RDReader::getIntOr(int t, int r, int c, int fallback) {
    auto* data = tables();
    // The range is checked first, so the kind is asked only for a cell that exists.
    if (!data->rangeCheck(t, r, c) || !isIntKind(data->getCellKind(t, r, c))) return fallback;
    return data->getValue<int>(t, r, c);
}

const std::string& RDReader::getText(int t, int r, int c) { return tables()->getString(t, r, c); }

qk::AnimationID RDReader::getAnim(int t, int r, int c) {
    return qk::AnimationID::fromPair(tables()->getVector<int>(t, r, c));
}

std::vector<Goods> RDReader::getGoods(int t, int r) {
    auto* data = tables();
    std::vector<Goods> goods;
    const int count = data->getLinkDataCount(t, r);
    // Keeps link order; a count of 0 gives an empty list.
    for (int k = 0; k < count; ++k) {
        goods.emplace_back(data->getLinkDataIndex(t, r, k), data->getLinkDataValue1(t, r, k));
    }
    return goods;
}

} // namespace vesk
