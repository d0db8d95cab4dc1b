#pragma once

class TDocxEditWindow;

/// Installs the document window as the Word layer's window host. A deliverable with windows
/// calls it once before WordStart; WordSetVisible(true) then shows this window.
void InstallWordWindow();
/// Destroys the installed window and removes it from the Word layer. A library that installed
/// it calls this before it is unloaded: nothing of the library may outlive the call.
void RemoveWordWindow();
/// The installed window, null before InstallWordWindow.
TDocxEditWindow *WordWindow();
