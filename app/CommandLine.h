#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The uninstaller's switches, as fleet tools (and people) give them. Without arguments the
// uninstaller behaves as it always did.

// Splits a command line into its arguments by the rules the C runtime and CommandLineToArgvW
// use: white space separates arguments outside double quotes; 2n backslashes before a quote give
// n backslashes and the quote opens or closes quoting; 2n+1 give n backslashes and a literal
// quote; "" inside quotes gives a literal quote; other backslashes are literal. The first
// argument (the program) ends at the first white space outside quotes, its backslashes literal.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

// `argument` written so that SplitCommandLine gives it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);

// The first process hands the copy a pipe (for the exit code) and a handle to itself through this
// switch; "/HANDOFF=<pipe>:<process>", both handle values in hexadecimal.
constexpr const wchar_t* kHandoffSwitch = L"/HANDOFF=";

struct UninstallOptions {
  bool silent = false;      // /S or /quiet
  bool log = false;         // /LOG or /LOG=path
  std::wstring logPath;     // empty: the default name in the temporary folder
  bool noRestart = false;   // /NORESTART: accepted; nothing ever restarts Windows
  bool help = false;        // /?
  bool handoff = false;     // the internal switch of the copy
  ULONG_PTR handoffPipe = 0;
  ULONG_PTR handoffProcess = 0;
  // The switches a caller gave, as given (not the internal one): what the copy is started with.
  std::vector<std::wstring> forwarded;
};

// Reads the arguments after the program's name. Switches are case-insensitive. False, with the
// first argument it does not know in `bad`, for anything else (an empty "/LOG=", a repeated or
// malformed internal switch included); `options` is then not to be used, except `silent`, which
// tells whether a /S or /quiet was given anywhere.
bool ParseOptions(const std::vector<std::wstring>& arguments, UninstallOptions& options, std::wstring& bad);

// The process's own command line (GetCommandLineW) split and parsed.
bool ParseProcessOptions(UninstallOptions& options, std::wstring& bad);
