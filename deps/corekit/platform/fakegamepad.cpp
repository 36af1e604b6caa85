/*
 * Keeps virtual pads in a map by id under one mutex. Tests plug, unplug and drive the pads, while
 * the GamepadBackend overrides read them by slot. plug() gives each game controller the lowest
 * slot that no plugged pad holds. unplug() frees a slot implicitly, because slot use is worked out
 * from the map each time. setState stores the test's state while the backend numbers the packets,
 * and setVibration records requests per slot for vibration() to report.
 */
#include "corekit/platform/fakegamepad.h"

namespace corekit::platform {

int FakeGamepadBackend::plug(const Pad &pad) {
    std::lock_guard lock(m_mutex);
    Plugged p;
    p.pad = pad;
    if (pad.gamepad) {
        // Example: with pads in slots 0 and 2, a new pad gets slot 1. A pad that is not a game
        // controller, or one plugged when every slot is taken, keeps slot -1 and shows up only in
        // controllers().
        for (int slot = 0; slot < kSlots && p.slot < 0; ++slot) {
            bool taken = false;
            for (const auto &[id, other] : m_pads) taken = taken || other.slot == slot;
            if (!taken) p.slot = slot;
        }
    }
    m_pads[m_nextId] = p;
    // Ids only grow, so the id of an unplugged pad is never handed out again.
    return m_nextId++;
}

void FakeGamepadBackend::unplug(int id) {
    std::lock_guard lock(m_mutex);
    m_pads.erase(id);
}

void FakeGamepadBackend::setState(int id, const PadState &state) {
    std::lock_guard lock(m_mutex);
    auto it = m_pads.find(id);
    if (it == m_pads.end()) return;
    // The packet number becomes the previously stored one plus one, whatever the test passes in,
    // so each setState looks like a new packet.
    const std::uint32_t packet = it->second.state.packetNumber + 1;
    it->second.state = state;
    it->second.state.packetNumber = packet;
}

std::pair<std::uint16_t, std::uint16_t> FakeGamepadBackend::vibration(int slot) {
    std::lock_guard lock(m_mutex);
    return slot >= 0 && slot < kSlots ? m_vibration[slot] : std::pair<std::uint16_t, std::uint16_t>{};
}

bool FakeGamepadBackend::getState(int slot, PadState &state) {
    std::lock_guard lock(m_mutex);
    for (const auto &[id, p] : m_pads) {
        if (p.slot == slot) {
            state = p.state;
            return true;
        }
    }
    return false;
}

bool FakeGamepadBackend::setVibration(int slot, std::uint16_t left, std::uint16_t right) {
    std::lock_guard lock(m_mutex);
    for (const auto &[id, p] : m_pads) {
        if (p.slot == slot) {
            // Recorded only when a pad holds the slot, and the value stays after that pad is
            // unplugged.
            m_vibration[slot] = {left, right};
            return true;
        }
    }
    return false;
}

std::vector<ControllerInfo> FakeGamepadBackend::controllers() {
    std::lock_guard lock(m_mutex);
    std::vector<ControllerInfo> out;
    // The map is ordered by id, so controllers are listed in plug order.
    for (const auto &[id, p] : m_pads) {
        ControllerInfo info;
        info.name = p.pad.name;
        info.vendor = p.pad.vendor;
        info.productId = p.pad.product;
        info.product = productGuid(p.pad.vendor, p.pad.product);
        // The name plus stableKey seeds the instance id, so two identical pads differ only through
        // stableKey.
        info.instance = instanceGuid(p.pad.name + "|" + p.pad.stableKey);
        info.gamepad = p.pad.gamepad;
        info.xinput = p.pad.xinput;
        out.push_back(std::move(info));
    }
    return out;
}

} // namespace corekit::platform
