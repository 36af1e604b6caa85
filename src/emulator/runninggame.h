#pragma once

#include <atomic>
#include <memory>

namespace corekit::platform {
class Process;
}

// The one game at a time: the process of the game being waited for (runningGameProcess) and the
// flag of a launch in progress, which covers the preparation before that process exists too.
//
// Threads: the launch worker takes the flag and sets and clears the process; the GUI thread (the
// launch road) asks busy(); the shutdown calls terminate(). Every member is safe from any thread.
class RunningGame {
public:
    // runningGameProcess: the process being waited for, or null.
    static std::shared_ptr<corekit::platform::Process> process();
    // True while a launch is being prepared or its game still runs.
    static bool busy();
    // Shutdown: ends the game still running (it dies like a process ended with code 0 on
    // Windows would) and empties the handle. True when a process was ended.
    static bool terminate();

    // Held by a launch from its start to its end; ok() is false when another launch already
    // holds the flag; then the warning toast "请先关闭上个游戏" is shown and nothing may be
    // started. Nested guards of the same thread share
    // the flag of the outermost one.
    class LaunchGuard {
    public:
        LaunchGuard();
        ~LaunchGuard();
        LaunchGuard(const LaunchGuard &) = delete;
        LaunchGuard &operator=(const LaunchGuard &) = delete;
        bool ok() const { return m_ok; }

    private:
        bool m_ok;
    };

    // A launch reserved by the thread that decides on it (the launch road, on the GUI thread)
    // before its worker is queued, so two requests can never both pass the one-game check.
    // reserve() takes the in-progress flag; null when a launch holds it already. The flag is
    // given back when the worker's Adopt ends, or when the last copy of a reservation that no
    // worker adopted is dropped.
    class Reservation {
    public:
        Reservation() = default;
        ~Reservation();
        Reservation(const Reservation &) = delete;
        Reservation &operator=(const Reservation &) = delete;
        void release();

    private:
        std::atomic<bool> m_held{true};
    };
    static std::shared_ptr<Reservation> reserve();

    // The worker's side of a reservation: for as long as it lives, the launch guards of this
    // thread share the reserved flag; it gives the flag back when it ends.
    class Adopt {
    public:
        explicit Adopt(std::shared_ptr<Reservation> reservation);
        ~Adopt();
        Adopt(const Adopt &) = delete;
        Adopt &operator=(const Adopt &) = delete;

    private:
        std::shared_ptr<Reservation> m_reservation;
    };

    // Sets runningGameProcess for as long as it lives (the wait of one launch).
    class ProcessScope {
    public:
        explicit ProcessScope(std::shared_ptr<corekit::platform::Process> process);
        ~ProcessScope();
        ProcessScope(const ProcessScope &) = delete;
        ProcessScope &operator=(const ProcessScope &) = delete;
    };
};
