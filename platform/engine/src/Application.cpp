/*
 * Publishes the most recently constructed Application through instance(); destroying an older one
 * leaves that pointer alone.
 */
#include "eng/Application.h"

namespace eng {

namespace {
Application* g_application = nullptr;
} // namespace

Application::Application() { g_application = this; }

Application::~Application() {
    if (g_application == this) g_application = nullptr;
}

Application* Application::instance() { return g_application; }

} // namespace eng
