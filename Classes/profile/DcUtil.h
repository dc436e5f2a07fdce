#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "board/books/GamePropBook.h"
#include "board/hooks/BoardProfile.h"
#include "veskCore/component/SingletonT.h"

// Level statistics, as far as the board reports to them. Until the
// statistics record and its upload exist, uses are logged and kept for tests.
class DcUtil : public qk::SingletonT<DcUtil>, public BoardStatistics {
public:
    // One booster used in the level being played.
    void usePropInLevel(GamePropsType kind) override;
    // Sent on through the platform bridge.
    void trackEvent(const std::string& name, const std::string& text) override;

    // The last kinds reported, oldest first (at most kKeptUses).
    static constexpr std::size_t kKeptUses = 64;
    static const std::vector<GamePropsType>& usedPropsForTests();
    static void clearForTests();

private:
    friend class qk::SingletonT<DcUtil>;
    DcUtil() = default;
};
