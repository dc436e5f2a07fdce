#pragma once

// One include for the eng::test:: observation points and the ...ForTests resets.
#include "eng/AudioEngine.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/MessageBox.h"
#include "eng/Renderer.h"
