/*
 * Turns the argument list into a CaptureOptions and decides whether a key hold applies to a given
 * frame. ParseCaptureOptions walks the arguments once and hands the text of each value to small
 * parsers that answer only true or false; the wording of the error is added by the caller. Values
 * collect in a local CaptureOptions that is copied out only when the whole line was accepted.
 * HoldCovers serves the later frame loop, which passes it the clock interval of a frame.
 */
#include "capture_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/win32/win32.h"

namespace rd::capture {

// The key names stand here, in KeyCode's table and in the --hold error text, and the defaults
// repeat the initialisers in CaptureOptions, so a change to one must be carried to the others.
const char* const CaptureUsage =
    "usage: roughdiffuse-capture [options] OUT.png\n"
    "  Runs in the current folder when it holds dog.x, else in the installed media folder.\n"
    "  --frames N         frames to draw (default 1)\n"
    "  --dt SECONDS       the scripted clock advances by this much before each frame "
    "(default 1/60)\n"
    "  --hold KEYS@T0-T1  hold keys from clock time T0 to T1 seconds, repeatable; KEYS is one "
    "or\n"
    "                     more of Up Down Left Right Z X Q W M C D E P F12 joined by '+'\n"
    "  --mouse ACTION@T   at clock time T: move:X,Y, ldown, lup, rdown, rup or wheel:N;\n"
    "                     repeatable\n"
    "  --size WxH         client area (default 512x512)\n"
    "  --machine FILE     machine description to enumerate instead of the real machine\n"
    "  --model FILE       the model instead of dog.x: X, glTF 2.0 (.gltf, .glb), OBJ, PLY\n"
    "  --print-overlay    print the overlay lines of the last frame, top line first\n"
    "  --help             this text;  --version  the version\n";

namespace {

// Accepts the text only when strtod uses all of it: "1.5s" stops at the s and is refused. Empty
// text needs its own test, since strtod would stop on the terminator and look like a complete 0.
// The isfinite test turns away "inf" and "nan", which strtod reads.
bool ParseDouble(const std::string& text, double* out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older value would
    // pass for a failure.
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// Takes decimal numbers from 0 to 1000000; the upper bound also keeps the cast from long to int
// exact.
bool ParseInt(const std::string& text, int* out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > 1000000)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// Names match exactly, case included. 0 can mean "no such key" because no entry in the table has
// that code.
int KeyCode(const std::string& name) {
    static const struct {
        const char* name;
        int code;
    } keys[] = {{"Up", VK_UP}, {"Down", VK_DOWN}, {"Left", VK_LEFT}, {"Right", VK_RIGHT},
                {"Z", 'Z'},    {"X", 'X'},        {"Q", 'Q'},        {"W", 'W'},
                {"M", 'M'},    {"C", 'C'},        {"D", 'D'},        {"E", 'E'},
                {"P", 'P'},    {"F12", VK_F12}};
    for (const auto& k : keys)
        if (name == k.name)
            return k.code;
    return 0;
}

bool ParseHold(const std::string& text, KeyHold* out) {
    size_t at = text.find('@');
    // The search starts two past the '@' so that T0 may begin with a minus sign: in "Up@-1-2" the
    // '@' is at 2 and the dash found is at 5, giving -1 and 2.
    size_t dash = at == std::string::npos ? std::string::npos : text.find('-', at + 2);
    if (at == std::string::npos || dash == std::string::npos)
        return false;
    KeyHold hold;
    std::string keys = text.substr(0, at);
    size_t pos = 0;
    while (true) {
        size_t plus = keys.find('+', pos);
        // Without a further '+', npos as the length takes the rest of the text. An empty name, as
        // in "Up+", yields 0 and refuses the hold.
        int code = KeyCode(keys.substr(pos, plus == std::string::npos ? plus : plus - pos));
        if (code == 0)
            return false;
        hold.virtualKeys.push_back(code);
        if (plus == std::string::npos)
            break;
        pos = plus + 1;
    }
    if (!ParseDouble(text.substr(at + 1, dash - at - 1), &hold.start) ||
        !ParseDouble(text.substr(dash + 1), &hold.end) || hold.end < hold.start)
        return false;
    *out = hold;
    return true;
}

bool ParseMouse(const std::string& text, MouseAction* out) {
    const size_t at = text.rfind('@');
    // The time goes into *out before the action is recognised, so *out may be partly filled after
    // a false return; the caller then drops it.
    if (at == std::string::npos || !ParseDouble(text.substr(at + 1), &out->time) || out->time < 0)
        return false;
    const std::string action = text.substr(0, at);
    static const struct {
        const char* name;
        MouseAction::Kind kind;
    } plain[] = {{"ldown", MouseAction::LeftDown},
                 {"lup", MouseAction::LeftUp},
                 {"rdown", MouseAction::RightDown},
                 {"rup", MouseAction::RightUp}};
    for (const auto& p : plain)
        if (action == p.name) {
            out->kind = p.kind;
            return true;
        }
    double x = 0;
    if (action.rfind("wheel:", 0) == 0) {
        // ParseDouble is used because ParseInt refuses negative numbers; the floor test keeps
        // whole notches only, so "wheel:-2" gives -2.
        if (!ParseDouble(action.substr(6), &x) || x != std::floor(x) || std::fabs(x) > 100)
            return false;
        out->kind = MouseAction::Wheel;
        out->x = static_cast<int>(x);
        return true;
    }
    const size_t comma = action.find(',');
    if (action.rfind("move:", 0) == 0 && comma != std::string::npos) {
        int ix = 0, iy = 0;
        // In "move:10,20" the comma is at 7: X is the two characters from 5, Y starts at 8. The
        // matched prefix has no comma, so comma - 5 cannot wrap.
        if (!ParseInt(action.substr(5, comma - 5), &ix) || !ParseInt(action.substr(comma + 1), &iy))
            return false;
        out->kind = MouseAction::Move;
        out->x = ix;
        out->y = iy;
        return true;
    }
    return false;
}

} // namespace

bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions* out,
                         std::string* error) {
    CaptureOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i onto the value so that the loop does not read it again as an option or file. A
        // value starting with '-' is taken as it stands.
        auto value = [&](std::string* v) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--frames") {
            if (!value(&v))
                return false;
            if (!ParseInt(v, &o.frames) || o.frames < 1) {
                *error = "--frames wants a positive whole number, not '" + v + "'";
                return false;
            }
        } else if (a == "--dt") {
            if (!value(&v))
                return false;
            if (!ParseDouble(v, &o.dt) || o.dt <= 0) {
                *error = "--dt wants a positive number of seconds, not '" + v + "'";
                return false;
            }
        } else if (a == "--hold") {
            if (!value(&v))
                return false;
            KeyHold hold;
            if (!ParseHold(v, &hold)) {
                *error = "--hold wants KEYS@T0-T1 (keys Up Down Left Right Z X Q W M C D E P F12 "
                         "joined by "
                         "'+', T0 <= T1), not '" +
                         v + "'";
                return false;
            }
            // Repeated holds and mouse actions add up, while a repeated --frames, --dt or --size
            // keeps the last value.
            o.holds.push_back(hold);
        } else if (a == "--mouse") {
            if (!value(&v))
                return false;
            MouseAction action{};
            if (!ParseMouse(v, &action)) {
                *error = "--mouse wants ACTION@T (move:X,Y ldown lup rdown rup wheel:N, T >= 0), "
                         "not '" +
                         v + "'";
                return false;
            }
            o.mouse.push_back(action);
        } else if (a == "--size") {
            if (!value(&v))
                return false;
            size_t x = v.find('x');
            if (x == std::string::npos || !ParseInt(v.substr(0, x), &o.width) ||
                !ParseInt(v.substr(x + 1), &o.height) || o.width < 1 || o.height < 1 ||
                o.width > 16384 || o.height > 16384) {
                *error = "--size wants WxH, for instance 800x600, not '" + v + "'";
                return false;
            }
        } else if (a == "--machine") {
            if (!value(&o.machinePath))
                return false;
        } else if (a == "--model") {
            if (!value(&o.modelPath))
                return false;
        } else if (a == "--print-overlay") {
            o.printOverlay = true;
        } else if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (!a.empty() && a[0] == '-') {
            *error = "unknown option " + a;
            return false;
        } else if (o.outPath.empty()) {
            o.outPath = a;
        } else {
            *error = "only one output file, not also '" + a + "'";
            return false;
        }
    }
    // Help and version need no output file, but they do not end the loop: a bad argument after
    // them still fails the line.
    if (o.outPath.empty() && !o.help && !o.version) {
        *error = "no output file";
        return false;
    }
    *out = o;
    return true;
}

// With steps of 1/60, a hold from 0 to 0.5 covers 30 frames; the 31st ends near 0.5167 and falls
// outside. A hold shorter than one step covers no frame.
bool HoldCovers(const KeyHold& hold, double from, double to) {
    // Tolerates the rounding of clock times summed from many steps.
    const double slack = 1e-9;
    return from >= hold.start - slack && to <= hold.end + slack;
}

} // namespace rd::capture
