#pragma once

#include <string>

#include "profile/net/Http.h"

// The game server's GET requests; each reply comes on the main thread.
class Network {
public:
    static void resquestActConfig(const std::string& tag, Http::Reply reply);
    static void resqustChoose(int chapterId, int curtainId, Http::Reply reply);
    static void setChoose(int chapterId, int curtainId, int dialogue, int value, Http::Reply reply);
};
