#pragma once

#include <functional>

/// The one way every export of TagTools.so and DbLoader.so runs its work.
namespace LibraryExport {

enum class Needs
{
    Core,    // files only: runs under any Qt application, or none
    Windows, // opens a window: needs the caller's QApplication
};

/// Runs `work` for the export `name` and returns 1, or returns 0 without running it when the
/// caller has no QApplication for a window that `needs` it, so a host without one gets a failure
/// instead of an abort. Nothing thrown leaves the call (it becomes 0). Deferred deletes are
/// flushed before the return, as the library is unloaded once the call is over.
int run(const char *name, Needs needs, const std::function<void()> &work);

} // namespace LibraryExport
