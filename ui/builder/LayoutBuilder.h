#pragma once

// SkinUI's top layer, ui/builder: turns a layout document into a tree of the controls of
// ui/controls for a paint host of ui/window. It is the only part of the framework that knows
// every control class; only the application is above it.

#include <windows.h>

#include "ui/markup/XmlDocument.h"

namespace SkinUI {

class CControlUI;
class CPaintHost;

// Implemented by applications with control classes of their own.
class IBuilderCallback {
public:
  // A new control for the element name, or null; the builder's caller then owns it.
  virtual CControlUI* CreateCustomControl(const wchar_t* className) = 0;

protected:
  ~IBuilderCallback() {}
};

// Turns a layout document into a control tree for one paint host: registers the layout's
// fonts, images, default attributes and texts with the host, applies the Window attributes and
// creates, attributes and nests the controls. The caller owns the returned first top-level
// control (until it is installed as a host's root); the builder keeps no pointer to it.
class CLayoutBuilder {
public:
  // Includes nest at most this deep, so that a layout including itself ends.
  static const int kMaxIncludeDepth = 8;

  CLayoutBuilder();
  CLayoutBuilder(const CLayoutBuilder&) = delete;
  CLayoutBuilder& operator=(const CLayoutBuilder&) = delete;

  // `source` is inline XML (starting with "<"), a file or archive entry name, or an integer
  // resource id (MAKEINTRESOURCEW) found under `resourceType` in the resource instance.
  CControlUI* Create(const wchar_t* source, const wchar_t* resourceType = nullptr,
                     IBuilderCallback* callback = nullptr, CPaintHost* host = nullptr, CControlUI* parent = nullptr);
  // Builds again from the document loaded before.
  CControlUI* Create(IBuilderCallback* callback = nullptr, CPaintHost* host = nullptr, CControlUI* parent = nullptr);

  CXmlDocument* GetMarkup() { return &m_xml; }
  void GetLastErrorMessage(wchar_t* buffer, int max) const { m_xml.GetLastErrorMessage(buffer, max); }
  void GetLastErrorLocation(wchar_t* buffer, int max) const { m_xml.GetLastErrorLocation(buffer, max); }

  // A control of the built-in class table for the element name (any case), or null.
  static CControlUI* CreateBuiltIn(const wchar_t* className);

private:
  // The Image, Font, Default and MultiLanguage elements: the host's resources and texts.
  void RegisterResources(CXmlNode root, CPaintHost* host);
  void RegisterImage(CXmlNode& node, CPaintHost* host);
  void RegisterFont(CXmlNode& node, CPaintHost* host);
  void RegisterDefaultAttributes(CXmlNode& node, CPaintHost* host);
  void RegisterLanguageText(CXmlNode& node);
  CControlUI* BuildLevel(const CXmlNode& element, CControlUI* parent, CPaintHost* host);
  void BuildInclude(CXmlNode& element, CControlUI* parent, CPaintHost* host);
  CControlUI* CreateControl(const wchar_t* className, CPaintHost* host);

  CXmlDocument m_xml;
  IBuilderCallback* m_callback;  // not owned
  const wchar_t* m_resourceType;  // null unless the layout came from a resource
  int m_includeDepth;             // how deep this builder sits in a chain of includes
};

}  // namespace SkinUI
