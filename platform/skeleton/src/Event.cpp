/*
 * Builds an event at a given time whose values start as copies of its EventData's defaults.
 */
#include "skel/Event.h"

#include "skel/EventData.h"

namespace skel {

Event::Event(float time, const EventData& data)
    : _data(data),
      _time(time),
      _int(data.getIntValue()),
      _float(data.getFloatValue()),
      _string(data.getStringValue()),
      _volume(data.getVolume()),
      _balance(data.getBalance()) {}

} // namespace skel
