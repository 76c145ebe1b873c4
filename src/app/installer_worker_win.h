// The installer worker: on a thread of its own, downloads the main downloader's
// installer (three attempts), runs it silently when its signature is the publisher's,
// hands the game's task over and ends the program.
#pragma once

#include <windows.h>

#include "config/configuration.h"
#include "ui/progress_display_win.h"

namespace app {

// Starts the worker, which reports to `display` and closes its window at the end; it
// frees itself when done. `config` and `display` outlive it: the process ends when the
// window's message loop does.
void StartInstallerWorker(const config::Configuration& config, ui::ProgressDisplay& display);

// The same work on the calling thread, for a run whose window could not be shown: one
// round of attempts, and nobody to offer another. Returns when the work ends.
void InstallWithoutWindow(const config::Configuration& config, ui::ProgressDisplay& display);

}  // namespace app
