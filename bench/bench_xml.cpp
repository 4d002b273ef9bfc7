// Layout parsing throughput: our whole load (UTF-8 to UTF-16 conversion plus the in-place
// parse), our parse of the converted text, and the conversion alone, against rapidxml parsing
// the same UTF-8 bytes in place (narrow mode, memory pool reused), in the same run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rapidxml.hpp"
#include "ui/markup/XmlDocument.h"

using SkinUI::CXmlDocument;
using SkinUI::CXmlNode;

namespace {

// A layout-like document of about `target` bytes: nested layouts of labels and buttons with
// attributes, entities, comments and some Chinese text.
std::string MakeLayout(size_t target) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
                     "<Window size=\"408,238\" caption=\"0,0,0,32\" shadowsize=\"4\">\n"
                     "  <Font shared=\"true\" id=\"0\" name=\"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\" "
                     "size=\"14\" default=\"true\" />\n";
  int n = 0;
  while (text.size() < target) {
    const std::string id = std::to_string(n++);
    text += "  <!-- page " + id + " -->\n"
            "  <VerticalLayout name=\"page" + id + "\" width=\"400\" height=\"230\" bkcolor=\"ffffffff\" "
            "padding=\"4,4,4,4\">\n"
            "    <HorizontalLayout height=\"32\" childpadding=\"2\">\n"
            "      <Label name=\"title" + id + "\" text=\"Quorvex VPN &amp; friends &lt;" + id + "&gt;\" "
            "textpadding=\"10,0,0,0\" textcolor=\"ff333333\" align=\"left\" />\n"
            "      <Button name=\"close" + id + "\" width=\"46\" height=\"32\" normalimage=\"img/close.png\" "
            "hotimage=\"img/close_hot.png\" pushedimage=\"img/close_push.png\" tooltip=\"&quot;close&quot;\" />\n"
            "    </HorizontalLayout>\n"
            "    <HorizontalLayout height=\"30\">\n"
            "      <Label name=\"status" + id + "\" width=\"270\" height=\"28\" "
            "text=\"\xE6\xAD\xA3\xE5\x9C\xA8\xE5\x8D\xB8\xE8\xBD\xBD Quorvex VPN\" align=\"left\" />\n"
            "      <Label name=\"percent" + id + "\" text=\"0%\" width=\"80\" height=\"30\" align=\"right\">"
            "\xE8\xBF\x9B\xE5\xBA\xA6 &amp; progress</Label>\n"
            "    </HorizontalLayout>\n"
            "  </VerticalLayout>\n";
  }
  text += "</Window>\n";
  return text;
}

double Seconds() {
  static LARGE_INTEGER frequency = {};
  if (frequency.QuadPart == 0) {
    QueryPerformanceFrequency(&frequency);
  }
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int CountOurs(CXmlNode node) {
  int count = 0;
  for (; node.IsValid(); node = node.GetSibling()) {
    count += 1 + CountOurs(node.GetChild());
  }
  return count;
}

int CountRapid(rapidxml::xml_node<char>* node) {
  int count = 0;
  for (; node != nullptr; node = node->next_sibling()) {
    if (node->type() == rapidxml::node_element) {
      count += 1 + CountRapid(node->first_node());
    }
  }
  return count;
}

struct Figures {
  double rapid = 1e9;
  double convert = 1e9;
  double parse = 1e9;
  double load = 1e9;
  double touch = 1e9;
};

volatile int sink = 0;

void Measure(size_t target, int rounds) {
  const std::string utf8 = MakeLayout(target);
  const double megabytes = static_cast<double>(utf8.size()) / (1024.0 * 1024.0);
  std::vector<char> narrow(utf8.size() + 1);
  rapidxml::xml_document<char> rapid;
  CXmlDocument ours;

  // Our parse alone runs on text already converted once.
  const int wideCount = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(wideCount), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], wideCount);

  Figures best;
  int rapidElements = 0;
  int ourElements = 0;
  for (int round = 0; round < rounds; ++round) {
    // rapidxml: a fresh copy of the bytes (not timed), then the in-place parse.
    memcpy(narrow.data(), utf8.data(), utf8.size() + 1);
    rapid.clear();
    double start = Seconds();
    rapid.parse<rapidxml::parse_default>(narrow.data());
    best.rapid = std::min(best.rapid, Seconds() - start);
    rapidElements = CountRapid(rapid.first_node());

    // Conversion alone: measuring call, buffer, converting call.
    start = Seconds();
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    wchar_t* buffer = static_cast<wchar_t*>(malloc((static_cast<size_t>(count) + 1) * sizeof(wchar_t)));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), buffer, count);
    buffer[count] = L'\0';
    best.convert = std::min(best.convert, Seconds() - start);
    free(buffer);

    // Our parse of the converted text: a copy made untimed (its pages touched), handed over.
    wchar_t* text = static_cast<wchar_t*>(malloc((wide.size() + 1) * sizeof(wchar_t)));
    memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    ours.Release();  // freeing the previous content is not part of the parse, as for rapidxml
    start = Seconds();
    const bool parsed = ours.LoadBuffer(text);
    best.parse = std::min(best.parse, Seconds() - start);
    if (!parsed) {
      printf("parse failed\n");
      return;
    }

    // The floor of any load that needs a fresh UTF-16 buffer: allocating it and touching its
    // pages once (costly under Wine on this machine).
    start = Seconds();
    char* fresh = static_cast<char*>(malloc((wide.size() + 1) * sizeof(wchar_t)));
    for (size_t at = 0; at < (wide.size() + 1) * sizeof(wchar_t); at += 4096) {
      fresh[at] = 1;
    }
    best.touch = std::min(best.touch, Seconds() - start);
    sink += fresh[0];
    free(fresh);

    // Our whole load from the UTF-8 bytes.
    ours.Release();
    start = Seconds();
    const bool loaded = ours.LoadFromMem(reinterpret_cast<const BYTE*>(utf8.data()), static_cast<DWORD>(utf8.size()));
    best.load = std::min(best.load, Seconds() - start);
    if (!loaded) {
      printf("load failed\n");
      return;
    }
    ourElements = CountOurs(ours.GetRoot());
  }

  const double rapidRate = megabytes / best.rapid;
  const double convertRate = megabytes / best.convert;
  const double parseRate = megabytes / best.parse;
  const double loadRate = megabytes / best.load;
  const double touchRate = megabytes / best.touch;
  printf("document %.2f MiB, %d elements (rapidxml %d), best of %d rounds\n", megabytes, ourElements, rapidElements,
         rounds);
  printf("  rapidxml parse (in place, narrow)     %8.1f MB/s\n", rapidRate);
  printf("  UTF-8 to UTF-16 conversion alone      %8.1f MB/s\n", convertRate);
  printf("  fresh UTF-16 buffer, pages touched  %8.1f MB/s   (memory floor of every load)\n", touchRate);
  printf("  our parse of the converted text       %8.1f MB/s   ratio to rapidxml %.2f (target >= 0.80)\n", parseRate,
         parseRate / rapidRate);
  printf("  our whole load (conversion + parse)   %8.1f MB/s   ratio to rapidxml %.2f (target >= 0.50)\n", loadRate,
         loadRate / rapidRate);
}

}  // namespace

int main() {
  Measure(1024 * 1024, 40);
  Measure(4 * 1024 * 1024, 15);
  return 0;
}
