#pragma once
#include <windows.h>

// How the uninstaller's process ends from deep inside (the confirmation box cancelled, the window
// closed before the user's OK): whoever runs the process registers what must happen first (the
// log's last line, the exit code handed to the waiting first process, the copy's self-deletion).
using ProcessEndHandler = void (*)(DWORD code);

// Replaces the handler; null: none.
void SetProcessEndHandler(ProcessEndHandler handler);

// Runs the handler once, then ends the process with `code`. Does not return.
[[noreturn]] void EndProcessWith(DWORD code);
