"""The built uninstall.exe as shipped: which libraries the loader resolves for it before any of its
code runs. A static import that is not a KnownDLL would be looked for in the executable's own
folder first, where an attacker may have planted a library of that name; the program itself loads
such libraries from the system folder only.

Arguments: objdump of the target's toolchain, the built uninstall.exe.
"""

import re
import subprocess
import sys
import unittest

OBJDUMP, EXE = sys.argv[1:3] if len(sys.argv) >= 3 else (None, None)
del sys.argv[1:3]

# On the KnownDLLs list of every Windows version the client runs on (7 to 11): the loader maps
# them from the system folder, never from the executable's folder.
KNOWN_DLLS = {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
              "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "setupapi.dll", "shell32.dll",
              "shlwapi.dll", "user32.dll", "ws2_32.dll"}
# Bound by the manifest to the side-by-side assembly of version 6, which the loader takes from the
# system's assembly store (WinSxS) before any search by name.
SIDE_BY_SIDE = {"comctl32.dll": b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'}
# Loaded at run time from the system folder: gdiplus.dll on its first call, through the
# delay-load helper's hook; msimg32.dll, wininet.dll, rasapi32.dll, wtsapi32.dll and oleacc.dll
# (for screen readers) through LoadSystemLibrary.
LOADED_AT_RUN_TIME = ("gdiplus.dll", "msimg32.dll", "wininet.dll", "rasapi32.dll", "wtsapi32.dll", "oleacc.dll")


def static_imports(exe):
    out = subprocess.run([OBJDUMP, "-p", exe], stdout=subprocess.PIPE, check=True).stdout.decode("latin-1")
    return [name.lower() for name in re.findall(r"^\s*DLL Name: (\S+)", out, re.M)], out


class ShippedImage(unittest.TestCase):
    def setUp(self):
        if not OBJDUMP:
            self.skipTest("needs objdump and the built uninstall.exe")
        self.imports, self.headers = static_imports(EXE)
        with open(EXE, "rb") as f:
            self.image = f.read()

    def test_every_static_import_is_a_known_dll_or_bound_by_the_manifest(self):
        self.assertIn("kernel32.dll", self.imports, "the import table was read")
        for name in self.imports:
            if name in SIDE_BY_SIDE:
                self.assertIn(SIDE_BY_SIDE[name], self.image, "%s without its manifest binding" % name)
            else:
                self.assertIn(name, KNOWN_DLLS, "static import %s would be searched for beside the exe" % name)

    def test_the_manifest_declares_per_monitor_dpi_awareness(self):
        # Without it Windows 8.1 to 11 enlarge the window as a bitmap at 125-200%: blurred.
        self.assertIn(b"<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
                      self.image)
        self.assertIn(b"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                      b"PerMonitorV2, PerMonitor</dpiAwareness>", self.image)

    def test_libraries_outside_the_known_list_are_not_static_imports(self):
        for name in LOADED_AT_RUN_TIME:
            self.assertNotIn(name, self.imports)
        # gdiplus.dll is still linked, delay-loaded: its name is in the delay-load descriptor.
        self.assertIn(b"gdiplus.dll\0", self.image)


if __name__ == "__main__":
    unittest.main(verbosity=2)
