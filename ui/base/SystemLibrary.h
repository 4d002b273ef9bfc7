#pragma once
#include <windows.h>

// How the program loads libraries. It runs with administrator rights, started from folders that
// other programs of the same user can write to (the installation folder, the working folder,
// folders on PATH): a library of a known name planted in one of them must never be the one that
// loads. System libraries therefore come from the system folder only.
namespace SkinUI {

// Makes the system folder the only folder the process's default library search looks in
// (SetDefaultDllDirectories, looked up at run time: older systems lack it). Called first thing
// in the entry point. False where the system cannot do it.
bool RestrictLibrarySearchToSystemFolder();

// Loads the system library `fileName` (a bare file name such as L"msimg32.dll") from the system
// folder and nowhere else. Null when it is not there or `fileName` is not a bare file name.
// The module stays loaded until the caller frees it.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

// The same through the library's full path in the system folder, its own imports searched from
// there too: what LoadSystemLibrary falls back to where the system lacks the search flags.
HMODULE LoadSystemLibraryByFullPath(const wchar_t* fileName);

// Loads a plug-in module named by a layout. A full path loads that file, its own imports found
// beside it or in the system folder; any other name is looked up in the system folder only, so
// that a bare name never resolves to the executable's folder or the working folder.
HMODULE LoadPluginLibrary(const wchar_t* path);

}  // namespace SkinUI
