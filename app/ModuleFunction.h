#pragma once
#include <windows.h>

// A function of a module already loaded, typed as `Fn`; null when the module or the function is
// missing (older systems lack some of them, Wine others).
template <typename Fn>
Fn ModuleFunction(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// A function of ntdll, which is in every process from its start: looked up, never loaded, so the
// import table stays as the system's own libraries need it.
template <typename Fn>
Fn NtdllFunction(const char* name) {
  return ModuleFunction<Fn>(GetModuleHandleW(L"ntdll.dll"), name);
}
