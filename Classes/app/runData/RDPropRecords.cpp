/*
 * Loads the in-level and pre-level boosters into lists of Prop and finds them by mode, id or row
 * index. Both inits share one reader for the common columns and then add those special to their
 * table. The mode lists and the lookups hand out pointers into _props, so init must run once,
 * before any lookup, and the list must stay unchanged afterwards.
 */
#include "app/runData/RDPropRecords.h"

#include "app/runData/RDReader.h"
#include "veskCore/component/Tools.h"

namespace vesk {

namespace {
constexpr int kPropTable = 2;
constexpr int kPrevPropTable = 5;

// Columns 0 to 10 have the same shape in both tables.
Prop readCommon(int t, int r) {
    Prop prop;
    prop.name = RDReader::getText(t, r, 0);
    prop.id = RDReader::getInt(t, r, 1);
    prop.icon = RDReader::getAnim(t, r, 2);
    prop.levelIcon = RDReader::getAnim(t, r, 3);
    prop.text4 = RDReader::getText(t, r, 4);
    prop.anim5 = RDReader::getAnim(t, r, 5);
    prop.modes = RDReader::getText(t, r, 6);
    prop.unlockLevel = RDReader::getInt(t, r, 7);
    prop.anim8 = RDReader::getAnim(t, r, 8);
    prop.itemType = RDReader::getInt(t, r, 9);
    prop.priceOne = RDReader::getInt(t, r, 10);
    return prop;
}
} // namespace

bool RDPropData::init() {
    const int t = kPropTable;
    const int rows = RDReader::rowCount(t);
    _props.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        Prop prop = readCommon(t, r);
        prop.text11 = RDReader::getText(t, r, 11);
        prop.detailIcon = RDReader::getAnim(t, r, 12);
        prop.priceThree = RDReader::getInt(t, r, 13);
        prop.int14 = RDReader::getInt(t, r, 14);
        prop.anim15 = RDReader::getAnim(t, r, 15);
        _props.push_back(std::move(prop));
    }
    // Pointers are taken once the list no longer grows.
    for (const auto& prop : _props) {
        // A booster with modes "a;b" is listed under both "a" and "b" through the same pointer,
        // and each list keeps row order. Growing or sorting _props after this would break these
        // pointers.
        for (const auto& mode : qk::Tools::split(prop.modes, ";")) _byMode[mode].push_back(&prop);
    }
    return RDReader::hasTable(t);
}

const Prop* RDPropData::getProp(const std::string& mode, int id) const {
    // Searches the given mode only, so an id that exists just in another mode gives null.
    for (const Prop* prop : getPropsByMode(mode)) {
        if (prop->id == id) return prop;
    }
    return nullptr;
}

const std::vector<const Prop*>& RDPropData::getPropsByMode(const std::string& mode) const {
    static const std::vector<const Prop*> kNone;
    auto it = _byMode.find(mode);
    return it == _byMode.end() ? kNone : it->second;
}

bool RDPrevPropData::init() {
    const int t = kPrevPropTable;
    const int rows = RDReader::rowCount(t);
    _props.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        Prop prop = readCommon(t, r);
        // Column 11 is an animation here but a text in the in-level table, so readCommon stops at
        // column 10.
        prop.anim11 = RDReader::getAnim(t, r, 11);
        _props.push_back(std::move(prop));
    }
    return RDReader::hasTable(t);
}

// The index is the row position, not the booster's id; getPropById takes the id.
const Prop* RDPrevPropData::getProp(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _props.size()) return nullptr;
    return &_props[static_cast<std::size_t>(index)];
}

const Prop* RDPrevPropData::getPropById(int id) const {
    // Iterates by reference, so the address returned is that of the stored booster and not of a
    // loop copy.
    for (const Prop& prop : _props) {
        if (prop.id == id) return &prop;
    }
    return nullptr;
}

std::vector<const Prop*> RDPrevPropData::getPropsWithIndex(const std::vector<int>& indexes) const {
    std::vector<const Prop*> props;
    for (int index : indexes) {
        // With 5 boosters, indexes 2, 9, 0 give rows 2 and 0, so result positions need not match
        // the input. A repeated index is returned twice.
        if (const Prop* prop = getProp(index)) props.push_back(prop);
    }
    return props;
}

} // namespace vesk
