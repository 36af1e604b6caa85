#pragma once
// The work the loading page covers at start-up, on a worker of the program's thread pool, step by
// step until the first failure of what the program cannot work without: the anonymous user
// registration, the emulator list refresh, the classify page's filter data (the step the caller
// passes; skipped when empty; its failure is only logged, as it leaves no more than that page's
// filters empty), and the runtime components (installed set from its file, then the portal's
// list).
//
// The component list is built here and published on the GUI thread, once per run (the first run
// that gets it), before the task answers 200, so anyone on the GUI thread sees it by the time the
// loading page has its answer.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <utility>

// A step that answers the portal client's result code (1 success) and fills msg on failure.
using StartupStep = std::function<int(const std::shared_ptr<std::string> &msg)>;

// Runs the whole task: (200, "成功") or the failing step's (code, message). classifyInitData is
// the classify page's filter load, which the main window binds; it runs on the calling (pool)
// thread.
std::pair<int, QString> startupTask(const StartupStep &classifyInitData = {});
