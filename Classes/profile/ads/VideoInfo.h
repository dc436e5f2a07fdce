/*
 * Models the settings of each ad placement as a small class over a common base that holds the show
 * switch. A derived class extends read() with its own numbers and supplies toString(), so code
 * holding a base pointer can fill, query and print any placement. Defaults stay visible after
 * reading, which lets a user of the fields tell an unset -1 from a configured value.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veskCore/component/JsonUtils.h"

// The rules of one ad placement, read from its JSON configuration; a member
// that is absent or of another type keeps its default.
class BaseVideoInfo {
public:
    // Virtual so that deleting a placement through a base pointer also destroys derived members
    // such as the level list.
    virtual ~BaseVideoInfo() = default;
    // Reports the switch alone; level and times limits are not considered here.
    virtual bool getCanShow() const { return show; }
    virtual std::string toString() const = 0;
    virtual void read(const rapidjson::Value& object);

    bool show = false;
};

class PrevPropVideoInfo : public BaseVideoInfo {
public:
    void read(const rapidjson::Value& object) override;
    std::string toString() const override;
    int32_t level = -1;
    int32_t times = -1;
};

class ReviveVideoInfo : public BaseVideoInfo {
public:
    void read(const rapidjson::Value& object) override;
    std::string toString() const override;
    int32_t level = -1;
    int32_t times = -1;
    // Stays 0, not -1, when the configuration gives no integer.
    int32_t percent = 0;
};

class HomeInterVideoInfo : public BaseVideoInfo {
public:
    void read(const rapidjson::Value& object) override;
    std::string toString() const override;
    int32_t times = -1; // seconds in the background
};

class ExitInterVideoInfo : public BaseVideoInfo {
public:
    void read(const rapidjson::Value& object) override;
    std::string toString() const override;
    int32_t times = -1;
};

class OpenInterVideoInfo : public BaseVideoInfo {
public:
    void read(const rapidjson::Value& object) override;
    std::string toString() const override;
    int32_t times = -1;
    int32_t time = 0; // delay in seconds
};

struct InnerWinFailLevel {
    int32_t startLevel = 0;
    int32_t endLevel = 0;
    int32_t times = 0;
    std::string toString() const;
};

class WinInterVideoInfo : public BaseVideoInfo {
public:
    // Bounds how many ranges one configuration can add to memory.
    static constexpr std::size_t kMaxEntries = 256;
    void read(const rapidjson::Value& object) override;
    std::string toString() const override;
    std::vector<InnerWinFailLevel> levels;

protected:
    std::string describe(const char* name) const;
};

// Being derived from the win placement, it also matches wherever a WinInterVideoInfo is expected,
// including a dynamic_cast.
class FailInterVideoInfo : public WinInterVideoInfo {
public:
    std::string toString() const override;
};

class BannerVideoInfo : public BaseVideoInfo {
public:
    void read(const rapidjson::Value& object) override;
    std::string toString() const override;
    int32_t level = -1;
};
