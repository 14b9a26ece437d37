#pragma once
// The mirror job run to its end on the calling thread for a window never initialised, and
// what it left in the window's sync record.

#include <mutex>
#include <string>

#include "spring/s3oviewerwindow.h"

struct TechASyncOutcome
{
    bool bFinished = false;
    bool bSucceeded = false;
    std::string Status;
    std::string Log;
};

inline TechASyncOutcome TechASyncRunWorker(const std::string& Source, const std::string& Cache)
{
    TechAUnitBrowserWindow Window(7);
    TechAUnitBrowserWindow::SyncTechAAssetsWorker(Source, Cache, Window.TechASyncLifetimeToken,
                                                  Window.TechASyncGeneration.load(), Window.TechASync, &Window);
    std::lock_guard<std::mutex> Lock(Window.TechASync->TechASyncMutex);
    return {Window.TechASync->bTechASyncFinished, Window.TechASync->bTechASyncSucceeded,
            Window.TechASync->TechASyncStatus, Window.TechASync->TechASyncLog};
}
