// The uninstaller's command line: splitting as the platform does, quoting for the copy, and the
// switches it takes.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Only printable ASCII is kept for the test traces; tabs, quotes outside that range and non-ASCII
// text show as '?'.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  return out;
}

// The platform's own split (shell32), for comparison.
std::vector<std::wstring> PlatformSplit(const std::wstring& line) {
  // A null result from CommandLineToArgvW yields an empty list. The strings are copied out before
  // LocalFree releases the array.
  std::vector<std::wstring> out;
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(line.c_str(), &count);
  if (!arguments) return out;
  for (int i = 0; i < count; ++i) out.push_back(arguments[i]);
  LocalFree(arguments);
  return out;
}

using Args = std::vector<std::wstring>;

}  // namespace

// The cases show the rules the split must keep. Backslashes are literal unless they come before a
// quote, so a\\\\b stays as it is. 2n backslashes before a quote give n backslashes and toggle
// quoting. 2n+1 backslashes give n backslashes and a literal quote. A pair of quotes gives an
// empty argument. An unterminated quote runs to the end of the line. Trailing blanks add nothing.
// Quotes inside a word join its pieces, as in ab cd.
TEST(CommandLineSplit, FollowsThePlatformsRules) {
  const struct {
    const wchar_t* line;
    Args expected;
  } cases[] = {
      {L"u.exe", {L"u.exe"}},
      {L"\"C:\\Program Files\\Q\\uninstall.exe\" /S", {L"C:\\Program Files\\Q\\uninstall.exe", L"/S"}},
      {L"C:\\Q\\u.exe   /S\t/LOG", {L"C:\\Q\\u.exe", L"/S", L"/LOG"}},
      {L"u.exe \"/LOG=C:\\a b\\x.log\"", {L"u.exe", L"/LOG=C:\\a b\\x.log"}},
      {L"u.exe /LOG=\"C:\\a b\\x.log\"", {L"u.exe", L"/LOG=C:\\a b\\x.log"}},
      {L"u.exe a\\\\b \\\\server\\share\\", {L"u.exe", L"a\\\\b", L"\\\\server\\share\\"}},
      {L"u.exe \"C:\\dir\\\\\" /S", {L"u.exe", L"C:\\dir\\", L"/S"}},
      {L"u.exe a\\\"b", {L"u.exe", L"a\"b"}},
      {L"u.exe a\\\\\\\"b", {L"u.exe", L"a\\\"b"}},
      {L"u.exe \"\"", {L"u.exe", L""}},
      {L"u.exe \"unterminated /S", {L"u.exe", L"unterminated /S"}},
      {L"u.exe   ", {L"u.exe"}},
      {L"u.exe a\"b c\"d", {L"u.exe", L"ab cd"}},
  };
  // Each case is compared with both the expected list and CommandLineToArgvW, so a mismatch with
  // either is reported on its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    EXPECT_EQ(c.expected, SplitCommandLine(c.line));
    EXPECT_EQ(PlatformSplit(c.line), SplitCommandLine(c.line)) << "differs from CommandLineToArgvW";
  }
}

// What the copy is started with must come back as given, whatever the caller put in it.
TEST(CommandLineSplit, QuotedArgumentsComeBackUnchanged) {
  // The inputs cover empty, blank, a lone quote, trailing backslashes that would be doubled before
  // a closing quote, a tab, shell metacharacters, 5,000 backslashes ending in a quote, and
  // non-ASCII text.
  const std::wstring hostile[] = {
      L"/S", L"", L" ", L"a b", L"\"", L"\\", L"\\\\", L"a\\", L"a\\\\", L"\"a b\"", L"a\\\"b", L"tab\there",
      L"/LOG=C:\\Users\\x y\\log\\", L"\\\"\\\"\\", L"ends with quote\"", L"%TEMP%!x!&|<>^",
      std::wstring(5000, L'\\') + L"\"", std::wstring(L"\u4e2d\u6587 \u00e9"),
  };
  for (const std::wstring& argument : hostile) {
    SCOPED_TRACE(Narrow(argument.substr(0, 40)));
    // The argument sits between u.exe and /next, so quoting that leaks into or merges with a
    // neighbour changes the count.
    const std::wstring line = L"u.exe " + QuoteArgument(argument) + L" /next";
    EXPECT_EQ((Args{L"u.exe", argument, L"/next"}), SplitCommandLine(line));
    EXPECT_EQ((Args{L"u.exe", argument, L"/next"}), PlatformSplit(line));
  }
}

// bad holds the offending argument. In {/X, /S} silent is still set, so parsing goes on past a
// refusal. Matching is case-insensitive, but a trailing space, a dash or a missing slash is
// refused. A later bare /LOG clears an earlier path. /HANDOFF needs two nonzero hex numbers that
// fit; a:b is valid, so in the last case the repeated switch is the one refused.
TEST(CommandLineOptions, SwitchesAndWhatIsRefused) {
  const struct {
    Args arguments;
    bool valid;
    bool silent, log, noRestart, help;
    const wchar_t* logPath;
    const wchar_t* bad;
  } cases[] = {
      {{}, true, false, false, false, false, L"", L""},
      {{L"/S"}, true, true, false, false, false, L"", L""},
      {{L"/s"}, true, true, false, false, false, L"", L""},
      {{L"/QUIET"}, true, true, false, false, false, L"", L""},
      {{L"/Quiet", L"/log"}, true, true, true, false, false, L"", L""},
      {{L"/LOG=C:\\a b\\x.log"}, true, false, true, false, false, L"C:\\a b\\x.log", L""},
      {{L"/log=rel.log", L"/LOG"}, true, false, true, false, false, L"", L""},
      {{L"/norestart", L"/S"}, true, true, false, true, false, L"", L""},
      {{L"/?"}, true, false, false, false, true, L"", L""},
      {{L"/LOG="}, false, false, false, false, false, L"", L"/LOG="},
      {{L"/S", L"/X"}, false, true, false, false, false, L"", L"/X"},
      {{L"/X", L"/S"}, false, true, false, false, false, L"", L"/X"},
      {{L"-S"}, false, false, false, false, false, L"", L"-S"},
      {{L"S"}, false, false, false, false, false, L"", L"S"},
      {{L"/S "}, false, false, false, false, false, L"", L"/S "},
      {{L""}, false, false, false, false, false, L"", L""},
      {{L"/SILENT"}, false, false, false, false, false, L"", L"/SILENT"},
      {{L"/LOGX"}, false, false, false, false, false, L"", L"/LOGX"},
      {{L"/HANDOFF="}, false, false, false, false, false, L"", L"/HANDOFF="},
      {{L"/HANDOFF=12"}, false, false, false, false, false, L"", L"/HANDOFF=12"},
      {{L"/HANDOFF=0:4"}, false, false, false, false, false, L"", L"/HANDOFF=0:4"},
      {{L"/HANDOFF=1g:4"}, false, false, false, false, false, L"", L"/HANDOFF=1g:4"},
      {{L"/HANDOFF=-1:4"}, false, false, false, false, false, L"", L"/HANDOFF=-1:4"},
      {{L"/HANDOFF=11111111111111111:4"}, false, false, false, false, false, L"", L"/HANDOFF=11111111111111111:4"},
      {{L"/HANDOFF=a:b", L"/HANDOFF=c:d"}, false, false, false, false, false, L"", L"/HANDOFF=c:d"},
  };
  for (const auto& c : cases) {
    std::wstring joined;
    // Brackets make empty arguments and trailing spaces visible in the trace.
    for (const std::wstring& a : c.arguments) joined += L"[" + a + L"]";
    SCOPED_TRACE(Narrow(joined));
    UninstallOptions options;
    std::wstring bad;
    EXPECT_EQ(c.valid, ParseOptions(c.arguments, options, bad));
    EXPECT_EQ(std::wstring(c.bad), bad);
    // Silence is known even when the line is refused: nothing may be shown then.
    EXPECT_EQ(c.silent, options.silent);
    // The remaining fields are checked only for accepted lines.
    if (!c.valid) continue;
    EXPECT_EQ(c.log, options.log);
    EXPECT_EQ(std::wstring(c.logPath), options.logPath);
    EXPECT_EQ(c.noRestart, options.noRestart);
    EXPECT_EQ(c.help, options.help);
    EXPECT_FALSE(options.handoff);
    // None of the accepted cases has /HANDOFF, so the whole input must be forwarded unchanged and
    // in order.
    EXPECT_EQ(c.arguments, options.forwarded) << "every switch reaches the copy as given";
  }
}

// The switch name is case-insensitive, and both values are read as hex in either case: 1A4 is 420
// and 2b0 is 688. The switch is dropped from forwarded while the order of the other switches is
// kept.
TEST(CommandLineOptions, TheHandoffSwitchIsReadButNeverForwarded) {
  UninstallOptions options;
  std::wstring bad;
  ASSERT_TRUE(ParseOptions({L"/S", L"/handoff=1A4:2b0", L"/LOG"}, options, bad));
  EXPECT_TRUE(options.handoff);
  EXPECT_EQ(0x1A4u, options.handoffPipe);
  EXPECT_EQ(0x2B0u, options.handoffProcess);
  EXPECT_EQ((Args{L"/S", L"/LOG"}), options.forwarded);
}
