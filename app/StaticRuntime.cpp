// Parts of the static C++ runtime that uninstall.exe replaces with smaller ones of its own.
// Linked into the executable itself (not the application library), so that the linker takes
// these definitions before it searches the runtime's archives.
#include <cstdlib>

namespace __gnu_cxx {

// The runtime's default terminate handler prints the demangled type of an uncaught exception
// to the standard error stream, pulling in the demangler (about 45 KB). A GUI program has no
// such stream to show it on: end as the default handler ends, without the message.
void __verbose_terminate_handler() {
  std::abort();
}

}  // namespace __gnu_cxx
