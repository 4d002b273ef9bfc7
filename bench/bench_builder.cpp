// Layout building: the uninstaller's layout from the skin archive built into a control tree
// and laid out, and a generated layout of 5,000 controls, each against the parse alone of the
// same document in the same run (best of several rounds).
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <string>

#include "ui/builder/LayoutBuilder.h"
#include "ui/markup/XmlDocument.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"

using SkinUI::CControlUI;
using SkinUI::CLayoutBuilder;
using SkinUI::CPaintHost;
using SkinUI::CUIRect;
using SkinUI::CXmlDocument;

namespace {

// The counter frequency is queried only on the first call and cached; the result is the raw
// counter in seconds, so only differences between two calls are meaningful.
double Seconds() {
  static LARGE_INTEGER frequency = {};
  if (frequency.QuadPart == 0) {
    QueryPerformanceFrequency(&frequency);
  }
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// 5,000 controls: pages of rows of labels and buttons.
std::wstring ManyControls() {
  // The count starts at 1 for the root VerticalLayout; the Window and Font elements are not
  // counted. Each row adds one HorizontalLayout and up to nine children. After row r completes,
  // the count is 1 + 10(r+1), so after 499 rows it is 4991. Row 499 then adds its layout (4992)
  // and eight children (5000), and both loops stop at exactly 5,000.
  std::wstring text = L"<Window size=\"800,600\"><Font id=\"0\" name=\"Tahoma\" size=\"12\" default=\"true\"/>"
                      L"<VerticalLayout name=\"root\">";
  int controls = 1;
  for (int row = 0; controls < 5000; ++row) {
    text += L"<HorizontalLayout height=\"20\">";
    ++controls;
    for (int i = 0; i < 9 && controls < 5000; ++i, ++controls) {
      const std::wstring id = std::to_wstring(row) + L"_" + std::to_wstring(i);
      // Children i = 2, 5 and 8 of each row become Buttons and the rest Labels. The row_i id keeps
      // every name unique.
      if (i % 3 == 2) {
        text += L"<Button name=\"b" + id + L"\" width=\"40\" text=\"OK\" normalimage=\"img/close.png\"/>";
      } else {
        text += L"<Label name=\"l" + id + L"\" text=\"Label " + id + L"\" textpadding=\"2,0,2,0\" align=\"left\"/>";
      }
    }
    text += L"</HorizontalLayout>";
  }
  text += L"</VerticalLayout></Window>";
  return text;
}

// Best time of `rounds` runs of `work`.
template <class F>
double Best(int rounds, F work) {
  // Starting at 1e9 lets the first round always replace it; the minimum over all rounds is
  // returned.
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const double start = Seconds();
    work();
    const double elapsed = Seconds() - start;
    best = elapsed < best ? elapsed : best;
  }
  return best;
}

// The window exists only as a handle for each host to attach to, so every message gets default
// handling.
LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main() {
  // This loads resource 102 of type ZIPRES from the executable itself. A missing resource or a
  // failed lock leaves zip null.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(102), L"ZIPRES");
  const void* zip = found != nullptr ? LockResource(LoadResource(nullptr, found)) : nullptr;
  if (zip == nullptr) {
    printf("skin archive resource missing\n");
    return 1;
  }
  // The archive is handed to CPaintHost before any build, since every skin round and the parse
  // below ask for main.xml by name.
  CPaintHost::SetResourceArchiveData(zip, SizeofResource(nullptr, found));

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = Proc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"BenchBuilder";
  RegisterClassW(&windowClass);
  // The window is a 408 x 238 popup that is never shown. All hosts in both loops attach to this
  // one window in turn.
  HWND window = CreateWindowExW(0, L"BenchBuilder", L"bench", WS_POPUP, 0, 0, 408, 238, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);

  bool ok = true;
  // Build into a fresh host each round, as a window does once; installing the root and laying
  // it out is part of the work, deleting the tree is not timed.
  double phases[3] = {0, 0, 0};  // build, install, layout of the last call
  // Only the last call's phase times survive in phases. ok is combined with && across every call,
  // so one failure stays false for the whole run. The caller owns and deletes the returned host
  // outside its timed span.
  auto buildAndLayout = [&](const wchar_t* source, int width, int height) {
    CPaintHost* host = new CPaintHost();
    host->Attach(window);
    const double t0 = Seconds();
    CLayoutBuilder builder;
    CControlUI* root = builder.Create(source, nullptr, nullptr, host, nullptr);
    const double t1 = Seconds();
    // Because of short-circuiting, AttachRoot is not called once ok is already false or root is
    // null, and the install phase then measures nothing.
    ok = ok && root != nullptr && host->AttachRoot(root);
    const double t2 = Seconds();
    if (root != nullptr) {
      // Setting the root's rectangle to the given size is what runs the layout. A null root skips
      // it, but all three phases are still recorded.
      root->SetItemRect(CUIRect(0, 0, width, height), false);
    }
    phases[0] = t1 - t0;
    phases[1] = t2 - t1;
    phases[2] = Seconds() - t2;
    return host;
  };

  const int skinRounds = 200;
  double skinBuild = 1e9;
  for (int i = 0; i < skinRounds; ++i) {
    const double start = Seconds();
    CPaintHost* host = buildAndLayout(L"main.xml", 400, 230);
    // This span also covers creating the host and attaching it to the window, so it is slightly
    // wider than the three phases added together.
    skinBuild = std::min(skinBuild, Seconds() - start);
    delete host;
  }
  // This parses the same document by the same name without building anything, giving the
  // denominator of the skin ratio.
  const double skinParse = Best(skinRounds, [&] {
    CXmlDocument document;
    ok = ok && document.LoadFromFile(L"main.xml");
  });

  const std::wstring many = ManyControls();
  const int manyRounds = 10;
  double manyBuild = 1e9;
  for (int i = 0; i < manyRounds; ++i) {
    const double start = Seconds();
    CPaintHost* host = buildAndLayout(many.c_str(), 800, 600);
    manyBuild = std::min(manyBuild, Seconds() - start);
    delete host;
  }
  // The copy is taken straight after the 5,000-control loop, so it holds the phases of that loop's
  // last round and not of a skin round.
  const double manyPhases[3] = {phases[0], phases[1], phases[2]};
  const double manyParse = Best(manyRounds, [&] {
    CXmlDocument document;
    ok = ok && document.Load(many.c_str());
  });

  DestroyWindow(window);
  // Results are printed only if every build, install and parse succeeded.
  if (!ok) {
    printf("build or parse failed\n");
    return 1;
  }
  printf("layout building, best of %d (skin) and %d (5,000 controls) rounds\n", skinRounds, manyRounds);
  // The ratio is how many parses one build plus layout costs; for example, 3 ms against 0.5 ms
  // prints 6.0.
  printf("  main.xml from the archive: parse %8.3f ms, build + layout %8.3f ms, ratio %.1f\n", skinParse * 1e3,
         skinBuild * 1e3, skinBuild / skinParse);
  printf("  5,000 controls inline:     parse %8.3f ms, build + layout %8.3f ms, ratio %.1f\n", manyParse * 1e3,
         manyBuild * 1e3, manyBuild / manyParse);
  printf("  5,000 controls, last round: build %.1f ms, install %.1f ms, layout %.1f ms\n", manyPhases[0] * 1e3,
         manyPhases[1] * 1e3, manyPhases[2] * 1e3);
  return 0;
}
