#pragma once

// Defined by the game: called once when the library is loaded, with the
// Java environment (null on the desktop host).
extern "C" void eng_app_init(void* javaEnv);
