/*
 * Maps SDL game controllers onto a fixed set of numbered slots and serves polled pad state, rumble
 * and a device list from them. Every public method takes m_mutex and then calls startLocked, which
 * starts SDL once. The methods that use pads then call refreshLocked, which closes pads that were
 * unplugged and puts new ones into free slots. getState turns SDL's buttons and axes into a
 * PadState and keeps the last one per slot to count changes. controllers lists every joystick SDL
 * sees, whether or not it holds a slot, ordered by device path.
 */
#include "corekit/platform/sdlgamepad.h"

#include <SDL.h>
#include <algorithm>

namespace corekit::platform {

namespace {

// Maps each SDL button to its bit in PadState::buttons; getState ORs in the bit of each pressed
// button, so a button missing here is never reported.
constexpr struct {
    SDL_GameControllerButton sdl;
    std::uint16_t bit;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
    {SDL_CONTROLLER_BUTTON_START, kPadStart},          {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
    {SDL_CONTROLLER_BUTTON_GUIDE, kPadGuide},          {SDL_CONTROLLER_BUTTON_A, kPadA},
    {SDL_CONTROLLER_BUTTON_B, kPadB},                  {SDL_CONTROLLER_BUTTON_X, kPadX},
    {SDL_CONTROLLER_BUTTON_Y, kPadY},
};

// Device paths in natural order: /dev/input/event2 before /dev/input/event10.
bool naturalLess(const std::string &a, const std::string &b) {
    // The shorter path sorts first and equal lengths compare as text: "/dev/input/event2" (17
    // chars) comes before "/dev/input/event10" (18), and empty paths come before all others.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

} // namespace

// Closes every pad still held in a slot, and quits the subsystem only when its start succeeded,
// which balances the single SDL_InitSubSystem.
SdlGamepadBackend::~SdlGamepadBackend() {
    std::lock_guard lock(m_mutex);
    for (Slot &s : m_slots)
        if (s.pad) SDL_GameControllerClose(s.pad);
    if (m_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepadBackend::startLocked() {
    // m_tried makes the start happen at most once; after a failed start every later call returns
    // false without trying again.
    if (m_tried) return m_started;
    m_tried = true;
    // SDL must not take over SIGINT/SIGTERM of the program, and pads are read whatever window
    // has the focus.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    m_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (m_started) {
        // Nobody drains SDL's event queue: state is polled, so events are not queued at all.
        SDL_JoystickEventState(SDL_IGNORE);
        SDL_GameControllerEventState(SDL_IGNORE);
    }
    return m_started;
}

void SdlGamepadBackend::refreshLocked() {
    SDL_GameControllerUpdate();  // also finds pads plugged in or out since the last call
    for (Slot &s : m_slots) {
        // A detached pad is closed and its slot reset to the default Slot (null pad, id -1); this
        // frees the slot and clears its last state, so packet numbers restart for the next pad.
        if (s.pad && !SDL_GameControllerGetAttached(s.pad)) {
            SDL_GameControllerClose(s.pad);
            s = Slot {};
        }
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        // Device index i is only a position in SDL's list; the instance id is what identifies a
        // pad already held, so it is not opened into a second slot.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (std::any_of(std::begin(m_slots), std::end(m_slots), [&](const Slot &s) { return s.id == id; })) continue;
        // Takes the lowest free slot; when every slot is full the rest wait until one frees. A
        // failed open leaves the slot free for a later pad.
        auto free = std::find_if(std::begin(m_slots), std::end(m_slots), [](const Slot &s) { return !s.pad; });
        if (free == std::end(m_slots)) break;
        if (SDL_GameController *pad = SDL_GameControllerOpen(i)) {
            free->pad = pad;
            free->id = id;
        }
    }
}

bool SdlGamepadBackend::getState(int slot, PadState &state) {
    std::lock_guard lock(m_mutex);
    // Every poll refreshes first, so a pad plugged in since the last call can be read at once.
    if (slot < 0 || slot >= kSlots || !startLocked()) return false;
    refreshLocked();
    Slot &s = m_slots[slot];
    if (!s.pad) return false;
    PadState now;
    for (const auto &b : kButtons)
        if (SDL_GameControllerGetButton(s.pad, b.sdl)) now.buttons |= b.bit;
    now.leftTrigger = triggerValue(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    now.rightTrigger = triggerValue(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    now.thumbLX = SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTX);
    now.thumbLY = invertAxis(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTY));
    now.thumbRX = SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_RIGHTX);
    now.thumbRY = invertAxis(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_RIGHTY));
    // packetNumber counts changes, not polls: with last at 5, a new button press gives 6, and a
    // following poll with nothing changed stays at 6.
    const PadState &last = s.last;
    const bool changed = now.buttons != last.buttons || now.leftTrigger != last.leftTrigger ||
                         now.rightTrigger != last.rightTrigger || now.thumbLX != last.thumbLX ||
                         now.thumbLY != last.thumbLY || now.thumbRX != last.thumbRX || now.thumbRY != last.thumbRY;
    now.packetNumber = last.packetNumber + (changed ? 1 : 0);
    s.last = now;
    state = now;
    return true;
}

bool SdlGamepadBackend::setVibration(int slot, std::uint16_t left, std::uint16_t right) {
    std::lock_guard lock(m_mutex);
    if (slot < 0 || slot >= kSlots || !startLocked()) return false;
    refreshLocked();
    // Returns false when the slot holds no pad or SDL refuses the rumble.
    Slot &s = m_slots[slot];
    // SDL's longest rumble; a later call (0 to stop) replaces it, as a vibration setting does.
    return s.pad && SDL_GameControllerRumble(s.pad, left, right, 0xFFFF) == 0;
}

bool SdlGamepadBackend::available() {
    std::lock_guard lock(m_mutex);
    return startLocked();
}

// Unlike the slots, this covers every joystick, including ones that are not game controllers;
// info.gamepad marks those the slots would accept.
std::vector<ControllerInfo> SdlGamepadBackend::controllers() {
    std::lock_guard lock(m_mutex);
    std::vector<ControllerInfo> out;
    if (!startLocked()) return out;
    refreshLocked();
    std::vector<std::pair<std::string, ControllerInfo>> found;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        ControllerInfo info;
        info.vendor = SDL_JoystickGetDeviceVendor(i);
        info.productId = SDL_JoystickGetDeviceProduct(i);
        info.product = productGuid(info.vendor, info.productId);
        const char *name = SDL_JoystickNameForIndex(i);
        info.name = name ? name : "";
        info.gamepad = SDL_IsGameController(i);
        const SDL_GameControllerType type = SDL_GameControllerTypeForIndex(i);
        info.xinput = type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE;
        // Stable per device: the kind of device plus its serial number, else its device path
        // (so two identical pads differ).
        char guid[64] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
        const char *path = SDL_JoystickPathForIndex(i);
        std::string where = path ? path : "";
        std::string serial;
        // Reading the serial needs an open joystick, so it is opened only for that read and closed
        // again.
        if (SDL_Joystick *j = SDL_JoystickOpen(i)) {
            if (const char *s = SDL_JoystickGetSerial(j)) serial = s;
            SDL_JoystickClose(j);
        }
        // Gives, for example, GUID + "|serial:" + serial, or GUID + "|/dev/input/event3" when
        // there is no serial.
        info.instance = instanceGuid(std::string(guid) + "|" + (serial.empty() ? where : "serial:" + serial));
        found.emplace_back(where, std::move(info));
    }
    // stable_sort keeps SDL's index order among equal paths, such as several empty ones.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return naturalLess(a.first, b.first); });
    for (auto &f : found) out.push_back(std::move(f.second));
    return out;
}

} // namespace corekit::platform
