#pragma once

#include <string>

namespace skel {

// An event as defined in the skeleton file; keys may override its values.
class EventData {
public:
    explicit EventData(const std::string& name) : _name(name) {}

    const std::string& getName() const { return _name; }
    int getIntValue() const { return _int; }
    void setIntValue(int v) { _int = v; }
    float getFloatValue() const { return _float; }
    void setFloatValue(float v) { _float = v; }
    const std::string& getStringValue() const { return _string; }
    void setStringValue(const std::string& v) { _string = v; }
    // Sound file played for the event; empty when silent.
    const std::string& getAudioPath() const { return _audio; }
    void setAudioPath(const std::string& v) { _audio = v; }
    float getVolume() const { return _volume; }
    void setVolume(float v) { _volume = v; }
    float getBalance() const { return _balance; }
    void setBalance(float v) { _balance = v; }

private:
    std::string _name;
    int _int = 0;
    float _float = 0;
    std::string _string;
    std::string _audio;
    float _volume = 1;
    float _balance = 0;
};

} // namespace skel
