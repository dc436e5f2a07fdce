#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "veskCore/component/SingletonT.h"

// Sale campaigns announced by the game server: the list, their images in the
// writable folder and the texture cache, and which can be bought today.
class ExtraSystem : public qk::SingletonT<ExtraSystem> {
    friend class qk::SingletonT<ExtraSystem>;

public:
    struct PayInfo {
        std::string name; // "atitle" + the id
        int32_t payId = 0;
        std::string imgUrl;
        std::vector<vesk::Goods> goods;
        int firstDay = 0;
        int lastDay = 0;
    };

    static constexpr const char* kSaveKey = "PAYINFOSAVE";
    static constexpr const char* kPath = "/api/campaign/getCampaignInfo";
    static constexpr int kListId = 4;
    static constexpr std::size_t kMaxReplyBytes = 256 * 1024;
    static constexpr std::size_t kMaxCampaigns = 64;
    static constexpr std::size_t kMaxGoods = 32;
    static constexpr std::size_t kMaxSavedEntries = 256;
    static constexpr std::size_t kMaxTitleBytes = 40;

    void loadAllExtaData();
    void load();
    void loadPaymentData();
    void prasePayInfo(const std::string& reply);

    static std::vector<int> praseDate(const std::string& text);
    static int stringToDateDays(const std::string& text);

    bool checkIsBetweenDate(const PayInfo& info) const;
    bool checkIsCanBeBuy(const PayInfo& info) const;
    // The first campaign on sale today that can be bought and has a gold-shop item, by ascending pay id.
    const PayInfo* pickOffer() const;
    // A successful purchase of a campaign's pay id; stored at once.
    void recordBought(int32_t payId);

    // The one name of a campaign's image: its file (in the writable folder) and texture key.
    static std::string imageKey(const PayInfo& info);
    static std::string imagePath(const PayInfo& info);

    const std::map<int32_t, PayInfo>& getCampaigns() const { return _campaigns; }
    const std::map<std::string, bool>& getBought() const { return _bought; }

private:
    ExtraSystem() = default;
    void downloadImages();
    void save() const;

    std::map<int32_t, PayInfo> _campaigns;
    std::map<std::string, bool> _bought;
};
