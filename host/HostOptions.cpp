/*
 * Turns the command line into a HostOptions and holds the usage text. parseHostOptions walks the
 * arguments once, lets small helpers check numbers and sizes, and stops at the first bad one with
 * a message in error. Rules that span several options are applied after the walk, so the options
 * may come in any order.
 */
#include "HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HostSettings.h"

namespace host {

namespace {

// Accepts a decimal number only when it fills the whole text and lies within min and max, both
// included. "12x" fails because strtol stops at the x, and empty text is refused beforehand, since
// strtol would give 0 for it. out changes only on success.
bool parseLong(const char* text, long min, long max, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

// Splits at the first x, so "1080x1920" gives 1080 and 1920, while "1080x1920x2" fails because
// "1920x2" is not a whole number. Both sides are checked before w or h is written, so a bad height
// leaves the width alone too.
bool parseSize(const char* text, int& w, int& h) {
    const char* x = text ? std::strchr(text, 'x') : nullptr;
    if (!x) return false;
    // parseLong reads to the terminating zero, so the left side needs a string of its own; the
    // right side already ends with the argument.
    std::string left(text, x);
    long lw = 0, lh = 0;
    if (!parseLong(left.c_str(), 1, 16384, lw) || !parseLong(x + 1, 1, 16384, lh)) return false;
    w = static_cast<int>(lw);
    h = static_cast<int>(lh);
    return true;
}

} // namespace

const char* hostUsage() {
    // Static because the caller gets a bare pointer into it; it is built on the first call and
    // stays valid after the return.
    static const std::string usage = std::string(
        "usage: game_host [options]\n"
        "  --assets DIR      asset folder (required)\n"
        "  --size WxH        frame size in pixels (default 1080x1920)\n"
        "  --frames N        frames to run; 0 runs until the game ends (default 600)\n"
        "  --fast            run frames as fast as possible instead of 60 per second\n"
        "  --script FILE     touch and key script (see below)\n"
        "  --writable DIR    the game's writable folder (default: a fresh temporary folder)\n"
        "  --profile FILE    a JSON object of stored keys (each of its stored type) written into\n"
        "                    the store before launch; an unknown key or a wrong type stops the host\n"
        "  --language CODE   the system language, e.g. en, de, pt-BR (default: the settings', else en)\n"
        "  --settings FILE   settings file (default: settings.json in the asset folder, when there)\n"
        "  --dump            print the scene graph and the last frame after the run\n"
        "  --quiet           print only errors and the host's own lines\n"
        "  --png FILE        write the last frame as a PNG picture (the frame size, at most 4096 a side)\n"
        "  --png-every N DIR write every N-th frame as DIR/frame-NNNNN.png (NNNNN the frame number)\n"
        "  --level N         after the start-up's loading, level N in the game scene (state 4), as the\n"
        "                    cover's jump-level key would: no map, no pre-level form, no life taken\n"
        "  --autoplay        drag the game's hint whenever the board waits with touch on (the level of\n"
        "                    --level, else the first the game scene plays, as reached from the map),\n"
        "                    again after a revive;\n"
        "                    without --frames the run ends once the level has and the script is done\n"
        "  --booster-run     with --level: the level alone on the board view, every booster used\n"
        "                    through the booster bar's call, one refused, and the undo offer answered\n"
        "  --clock TIME      pin the clock at TIME (2027-01-04T05:59:50, optionally +HH:MM, else\n"
        "                    UTC), moved one frame's time per frame, chance seeded from TIME\n"
        "\n"
        "Script lines, one event each, '#' starts a comment; points are in scene units:\n"
        "  FRAME down ID X Y | FRAME move ID X Y | FRAME up ID X Y | FRAME cancel ID X Y\n"
        "  FRAME tap X Y            down at FRAME, up at FRAME+1 (touch id 100)\n"
        "  FRAME tap FORM CONTROL [CAP]  from FRAME, taps the form's control once it is visible\n"
        "                           and touchable; fails the run after CAP frames (600)\n"
        "  FRAME key NAME           press and release: back, menu, enter, space\n"
        "  FRAME background | FRAME foreground | FRAME dump | FRAME quit\n"
        "  FRAME dump map           the chapter map's buttons and roads\n"
        "  FRAME text FORM CONTROL  prints the text of that form's label\n"
        "  FRAME clock +S | FRAME clock -S  moves the pinned wall time S seconds (needs --clock;\n"
        "                           the ticks never go back)\n"
        "Waiting lines hold the lines after them until met, and those count their frames\n"
        "from there; one still unmet MAX frames after it is due (default 600) ends the run\n"
        "with status 3, naming it:\n"
        "  FRAME tap FORM CONTROL [MAX]  taps the control once it, its form and parents take touch;\n"
        "                                FORM may be a page of another form (map), and of copies\n"
        "                                sharing the name the first that takes touch is tapped\n"
        "  FRAME level N [MAX]           taps level N's map button once on screen and touchable\n"
        "  FRAME wait scene NAME [MAX]   the running scene's root form: cover, zhuanchang, battleui, top_ui\n"
        "  FRAME wait form NAME [MAX]    that pop-up is open\n"
        "\n") + hostSettingsHelp();
    return usage.c_str();
}

// Fields are written as their options are met, so after a failure o may hold the part read so far.
// A repeated option overwrites the earlier value. The walk starts at 1 to pass over the program's
// name.
bool parseHostOptions(int argc, const char* const argv[], HostOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. Any text counts as a value, even one that starts with dashes. An option with two
        // values calls it twice.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = "missing value after " + arg;
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        // Parsing goes on after this, so a bad option later in the line still fails; help only
        // lifts the demand for --assets at the end.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--fast") {
            o.fast = true;
        } else if (arg == "--dump") {
            o.dumpAtEnd = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--assets") {
            if (!value(v)) return false;
            o.assetsDir = v;
        } else if (arg == "--writable") {
            if (!value(v)) return false;
            o.writableDir = v;
        } else if (arg == "--profile") {
            if (!value(v)) return false;
            o.profilePath = v;
        } else if (arg == "--script") {
            if (!value(v)) return false;
            o.scriptPath = v;
        } else if (arg == "--settings") {
            if (!value(v)) return false;
            o.settingsPath = v;
        } else if (arg == "--language") {
            if (!value(v)) return false;
            o.language = v;
        } else if (arg == "--size") {
            if (!value(v)) return false;
            if (!parseSize(v, o.frameWidth, o.frameHeight)) {
                error = std::string("bad frame size '") + v + "', expected WxH";
                return false;
            }
        } else if (arg == "--png") {
            if (!value(v)) return false;
            o.pngPath = v;
            // An empty path is also the field's default, so it could not be told from the option
            // being absent.
            if (o.pngPath.empty()) {
                error = "--png needs a file name";
                return false;
            }
        } else if (arg == "--png-every") {
            if (!value(v)) return false;
            // The step comes first and the folder second. The minimum of 1 leaves 0 to mean that
            // no step was given.
            if (!parseLong(v, 1, 100000000, o.pngEvery)) {
                error = std::string("bad frame step '") + v + "' after --png-every";
                return false;
            }
            if (!value(v)) return false;
            o.pngEveryDir = v;
            if (o.pngEveryDir.empty()) {
                error = "--png-every needs a folder";
                return false;
            }
        } else if (arg == "--level") {
            long level = 0;
            if (!value(v)) return false;
            // Levels start at 1 because 0 stands for no level, which the --booster-run check below
            // relies on.
            if (!parseLong(v, 1, 100000, level)) {
                error = std::string("bad level '") + v + "'";
                return false;
            }
            o.level = int(level);
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--booster-run") {
            o.boosterRun = true;
        } else if (arg == "--clock") {
            if (!value(v)) return false;
            // parseClockStart writes its own message into error, and the clock flag is raised only
            // once the start is complete.
            if (!parseClockStart(v, o.clockStart, error)) return false;
            o.clock = true;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            // 0 is let through here, as it stands for a run without a frame limit.
            if (!parseLong(v, 0, 100000000, o.frames)) {
                error = std::string("bad frame count '") + v + "'";
                return false;
            }
            // Remembers that the count was asked for: with --autoplay, an explicit --frames 600
            // stays 600, while the default 600 becomes 0.
            o.framesGiven = true;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Checked after the loop so that --booster-run may stand before --level. Asking for help does
    // not lift this rule.
    if (o.boosterRun && o.level == 0) {
        error = "--booster-run needs --level N";
        return false;
    }
    // The played level runs until it has ended and the script is done.
    if (o.autoplay && !o.framesGiven) o.frames = 0;
    // An empty value after --assets is refused here as well, since it leaves the field as if the
    // option were missing.
    if (!o.help && o.assetsDir.empty()) {
        error = "--assets is required";
        return false;
    }
    return true;
}

} // namespace host
