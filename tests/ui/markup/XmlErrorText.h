#pragma once
// The last error of a document as text, for the XML tests' expectations.
#include <string>

#include "ui/markup/XmlDocument.h"

namespace xmltest {

inline std::wstring Message(const SkinUI::CXmlDocument& doc) {
  wchar_t buffer[100] = {};
  doc.GetLastErrorMessage(buffer, 100);
  return buffer;
}

inline std::wstring Location(const SkinUI::CXmlDocument& doc) {
  wchar_t buffer[100] = {};
  doc.GetLastErrorLocation(buffer, 100);
  return buffer;
}

}  // namespace xmltest
