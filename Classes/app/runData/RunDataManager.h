#pragma once

#include <memory>
#include <typeinfo>
#include <vector>

#include "app/runData/RDDelegate.h"
#include "veskCore/component/SingletonT.h"

namespace vesk {

// Holds one of each configuration record, built once after "gamedata.bin" is read.
class RunDataManager : public qk::SingletonT<RunDataManager> {
public:
    // Builds the 25 records in their fixed order, replacing any built before.
    void initDatas();

    // The record is kept whatever its init answers: a record without its
    // tables still gives its empty defaults.
    template <class T>
    void initData() {
        std::unique_ptr<RDDelegate> record(new T());
        if (!record->init()) noteMissingTables(_datas.size());
        _datas.push_back(std::move(record));
    }

    // The first record whose type is exactly T; null before initDatas.
    template <class T>
    T* getRunData() const {
        for (const auto& record : _datas) {
            const RDDelegate& r = *record;
            if (typeid(r) == typeid(T)) return static_cast<T*>(record.get());
        }
        return nullptr;
    }

    std::size_t getRunDataCount() const { return _datas.size(); }

private:
    friend class qk::SingletonT<RunDataManager>;
    RunDataManager() = default;

    static void noteMissingTables(std::size_t position);

    std::vector<std::unique_ptr<RDDelegate>> _datas;
};

} // namespace vesk
