/*
 * Carries the time and values of one event key, next to a reference to the definition it came
 * from. The values are the key's own, so setting them here leaves the shared EventData unchanged.
 */
#pragma once

#include <string>

namespace skel {

class EventData;

// One event key of an animation, with its values resolved against the data.
class Event {
public:
    Event(float time, const EventData& data);

    const EventData& getData() const { return _data; }
    float getTime() const { return _time; }
    int getIntValue() const { return _int; }
    void setIntValue(int v) { _int = v; }
    float getFloatValue() const { return _float; }
    void setFloatValue(float v) { _float = v; }
    const std::string& getStringValue() const { return _string; }
    void setStringValue(const std::string& v) { _string = v; }
    float getVolume() const { return _volume; }
    void setVolume(float v) { _volume = v; }
    float getBalance() const { return _balance; }
    void setBalance(float v) { _balance = v; }

private:
    // A reference, so the definition must outlive the event, and events cannot be assigned to one
    // another.
    const EventData& _data;
    float _time;
    int _int;
    float _float;
    std::string _string;
    float _volume;
    float _balance;
};

} // namespace skel
