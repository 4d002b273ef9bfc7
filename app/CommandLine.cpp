/*
 * Turns a command line into arguments and back, and reads the uninstaller's switches from them.
 * SplitCommandLine and QuoteArgument are inverse under the runtime's quoting rules, so a quoted
 * argument passed on to the copy arrives unchanged. ParseOptions walks the split arguments once;
 * it records each known switch and stops at the first unknown one, while still noticing any later
 * silent switch.
 */
#include "app/CommandLine.h"

#include <cwchar>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool SameSwitch(const std::wstring& argument, const wchar_t* name) {
  // Whole-string comparison ignoring case, so "/s" and "/QUIET" match.
  return CompareStringOrdinal(argument.c_str(), -1, name, -1, TRUE) == CSTR_EQUAL;
}

bool StartsWithSwitch(const std::wstring& argument, const wchar_t* prefix) {
  // Compares only the first `length` characters; the caller reads the rest as the switch's value.
  const int length = static_cast<int>(wcslen(prefix));
  return static_cast<int>(argument.size()) >= length &&
         CompareStringOrdinal(argument.c_str(), length, prefix, length, TRUE) == CSTR_EQUAL;
}

// A handle value: 1 to 16 hexadecimal digits, no sign, no prefix.
bool ParseHex(const std::wstring& text, ULONG_PTR& value) {
  // The length limit (16 digits for a 64-bit ULONG_PTR, 8 for 32-bit) is what keeps `result` from
  // overflowing.
  if (text.empty() || text.size() > sizeof(ULONG_PTR) * 2) return false;
  ULONG_PTR result = 0;
  for (wchar_t c : text) {
    int digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else return false;
    result = result * 16 + static_cast<ULONG_PTR>(digit);
  }
  value = result;
  // Zero is rejected, since a null handle value cannot be one the first process handed over.
  return value != 0;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
  std::vector<std::wstring> arguments;
  size_t i = 0;
  const size_t n = line.size();
  // The program's name: quotes only group, backslashes stay.
  {
    std::wstring program;
    bool quoted = false;
    // Quotes are dropped but only toggle grouping here, so "\"C:\a b\x.exe\" /S" gives the program
    // C:\a b\x.exe.
    for (; i < n; ++i) {
      const wchar_t c = line[i];
      if (c == L'"') {
        quoted = !quoted;
      } else if (!quoted && IsBlank(c)) {
        break;
      } else {
        program += c;
      }
    }
    // An empty line gives no arguments at all; a line of only blanks gives one empty program name.
    if (n > 0) arguments.push_back(program);
  }
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::wstring argument;
    bool quoted = false;
    while (i < n) {
      const wchar_t c = line[i];
      if (c == L'\\') {
        size_t slashes = 0;
        while (i < n && line[i] == L'\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == L'"') {
          // For example, three backslashes then a quote give one backslash and a literal quote;
          // four give two backslashes, and the quote still toggles quoting.
          argument.append(slashes / 2, L'\\');
          if (slashes % 2 == 1) {
            argument += L'"';
            ++i;
          }
          // An even count leaves the quote to the next round: it opens or closes quoting.
        } else {
          argument.append(slashes, L'\\');
        }
      } else if (c == L'"') {
        // A doubled quote inside quotes gives one literal quote and keeps quoting on.
        if (quoted && i + 1 < n && line[i + 1] == L'"') {
          argument += L'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else if (!quoted && IsBlank(c)) {
        break;
      } else {
        argument += c;
        ++i;
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

std::wstring QuoteArgument(const std::wstring& argument) {
  // Arguments with no blank or quote are returned as they are; an empty argument becomes "" so
  // that it is not lost.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    quoted += c;
  }
  // Before the closing quote every backslash is doubled.
  quoted.append(slashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

bool ParseOptions(const std::vector<std::wstring>& arguments, UninstallOptions& options, std::wstring& bad) {
  options = UninstallOptions();
  bad.clear();
  bool valid = true;
  for (const std::wstring& argument : arguments) {
    // After a refused argument only silence is still looked for: nothing may be shown then.
    if (!valid) {
      if (SameSwitch(argument, L"/S") || SameSwitch(argument, L"/quiet")) options.silent = true;
      continue;
    }
    bool forward = true;
    if (SameSwitch(argument, L"/S") || SameSwitch(argument, L"/quiet")) {
      options.silent = true;
    } else if (SameSwitch(argument, L"/LOG")) {
      options.log = true;
      // A later /LOG or /LOG=path overrides an earlier one; the last one given decides.
      options.logPath.clear();
    } else if (StartsWithSwitch(argument, L"/LOG=") && argument.size() > 5) {
      options.log = true;
      options.logPath = argument.substr(5);
    } else if (SameSwitch(argument, L"/NORESTART")) {
      options.noRestart = true;
    } else if (SameSwitch(argument, L"/?")) {
      options.help = true;
    } else if (StartsWithSwitch(argument, kHandoffSwitch) && !options.handoff) {
      const std::wstring values = argument.substr(wcslen(kHandoffSwitch));
      const size_t colon = values.find(L':');
      if (colon == std::wstring::npos || !ParseHex(values.substr(0, colon), options.handoffPipe) ||
          !ParseHex(values.substr(colon + 1), options.handoffProcess)) {
        bad = argument;
        valid = false;
        continue;
      }
      options.handoff = true;
      forward = false;
    } else {
      bad = argument;
      valid = false;
      continue;
    }
    // The internal switch is never forwarded, so the copy's command line gets only a freshly built
    // one.
    if (forward) options.forwarded.push_back(argument);
  }
  return valid;
}

bool ParseProcessOptions(UninstallOptions& options, std::wstring& bad) {
  const wchar_t* line = GetCommandLineW();
  std::vector<std::wstring> arguments = SplitCommandLine(line ? line : L"");
  // Drops the program's name, since ParseOptions expects only the switches.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return ParseOptions(arguments, options, bad);
}
