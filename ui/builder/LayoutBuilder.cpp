/*
 * Turns an XML layout into a tree of controls. The public Create loads the document from a
 * resource, a file or literal markup. The second Create registers the root's resource elements
 * with the paint host, copies a Window root's attributes onto its window and hands the root to
 * BuildLevel. BuildLevel walks each level recursively, making controls through the built-in table,
 * the plugins or the callback, and adds them to the parent's container. It applies default and own
 * attributes while the host is attached. Include elements are expanded by nested builders that
 * share the callback and resource type.
 */
#include "ui/builder/LayoutBuilder.h"

#include <stdlib.h>
#include <wchar.h>

#include "ui/base/AttributeValues.h"
#include "ui/controls/ButtonUI.h"
#include "ui/controls/ContainerUI.h"
#include "ui/controls/HorizontalLayoutUI.h"
#include "ui/controls/LabelUI.h"
#include "ui/controls/VerticalLayoutUI.h"
#include "ui/markup/ResourceSettings.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

namespace {

// Case-insensitive, so element and attribute names match in any case.
bool IsName(const wchar_t* name, const wchar_t* expected) {
  return _wcsicmp(name, expected) == 0;
}

// f(name, value) for every attribute of the element, in order.
template <class F>
void ForEachAttribute(CXmlNode& node, F f) {
  const int count = node.GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    f(node.GetAttributeName(i), node.GetAttributeValue(i));
  }
}

// Apart from the build loop, so that the buffer does not sit in every level's stack frame.
__attribute__((noinline)) bool IsCover(CXmlNode& node) {
  wchar_t value[256] = {};
  return node.GetAttributeValue(L"cover", value, sizeof(value) / sizeof(value[0])) && IsTrue(value);
}

bool IsResourceElement(const wchar_t* name) {
  return IsName(name, L"Image") || IsName(name, L"Font") || IsName(name, L"Default") ||
         IsName(name, L"MultiLanguage");
}

}  // namespace

CLayoutBuilder::CLayoutBuilder() : m_callback(nullptr), m_resourceType(nullptr), m_includeDepth(0) {}

CControlUI* CLayoutBuilder::Create(const wchar_t* source, const wchar_t* resourceType, IBuilderCallback* callback,
                                   CPaintHost* host, CControlUI* parent) {
  if (source == nullptr) {
    return nullptr;
  }
  // A source made with MAKEINTRESOURCE is an integer resource id, looked up in the resource
  // instance. Otherwise, text beginning with '<' is markup and anything else is a file path.
  if (IS_INTRESOURCE(source)) {
    HINSTANCE instance = CResourceSettings::Process().ResourceInstance();
    HRSRC resource = FindResourceW(instance, source, resourceType);
    if (resource == nullptr) {
      return nullptr;
    }
    HGLOBAL loaded = LoadResource(instance, resource);
    const BYTE* bytes = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (bytes == nullptr) {
      return nullptr;
    }
    m_callback = callback;
    if (!m_xml.LoadFromMem(bytes, SizeofResource(instance, resource), XmlEncoding::Utf8)) {
      return nullptr;
    }
    // Recorded only for resource loads, so Include elements in this document read their source as
    // resource ids too.
    m_resourceType = resourceType;
  } else if (*source != L'<') {
    if (!m_xml.LoadFromFile(source, XmlEncoding::Utf8)) {
      return nullptr;
    }
  } else if (!m_xml.Load(source)) {
    return nullptr;
  }
  return Create(callback, host, parent);
}

CControlUI* CLayoutBuilder::Create(IBuilderCallback* callback, CPaintHost* host, CControlUI* parent) {
  m_callback = callback;
  CXmlNode root = m_xml.GetRoot();
  if (!root.IsValid()) {
    return nullptr;
  }
  // Without a host, no resources are registered and no window attributes are set, but the tree is
  // still built.
  if (host != nullptr) {
    RegisterResources(root, host);
    // Window attributes need an existing window handle, so a host without one gets only the
    // resources.
    if (IsName(root.GetName(), L"Window") && host->WindowHandle() != nullptr) {
      const int count = root.GetAttributeCount();
      for (int i = 0; i < count; ++i) {
        host->SetWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i));
      }
    }
  }
  return BuildLevel(root, parent, host);
}

// The resource elements among the root's children, in document order. Element and attribute
// names are compared without regard to case, and so are "true" and "false".
void CLayoutBuilder::RegisterResources(CXmlNode root, CPaintHost* host) {
  for (CXmlNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
    const wchar_t* element = node.GetName();
    if (IsName(element, L"Image")) {
      RegisterImage(node, host);
    } else if (IsName(element, L"Font")) {
      RegisterFont(node, host);
    } else if (IsName(element, L"Default")) {
      RegisterDefaultAttributes(node, host);
    } else if (IsName(element, L"MultiLanguage")) {
      RegisterLanguageText(node);
    }
  }
}

void CLayoutBuilder::RegisterImage(CXmlNode& node, CPaintHost* host) {
  const wchar_t* name = nullptr;
  const wchar_t* type = nullptr;
  DWORD mask = 0;
  bool shared = false;
  ForEachAttribute(node, [&](const wchar_t* attr, const wchar_t* value) {
    if (IsName(attr, L"name")) {
      name = value;
    } else if (IsName(attr, L"restype")) {
      type = value;
    } else if (IsName(attr, L"mask")) {
      mask = ParseHexColor(value);
    } else if (IsName(attr, L"shared")) {
      shared = IsTrueNoCase(value);
    }
  });
  // An Image without a name registers nothing; restype and mask stay null and 0 when they are
  // absent.
  if (name != nullptr) {
    // "shared" on an Image switches recolouring on; the image stays the window's own.
    host->AddImage(name, type, mask, shared, false);
  }
}

void CLayoutBuilder::RegisterFont(CXmlNode& node, CPaintHost* host) {
  int id = -1;
  const wchar_t* face = nullptr;
  // size defaults to 12 when the element gives none.
  int size = 12;
  bool bold = false, underline = false, italic = false, strikeout = false, isDefault = false, shared = false;
  ForEachAttribute(node, [&](const wchar_t* attr, const wchar_t* value) {
    if (IsName(attr, L"id")) {
      id = ParseDecimal(value);
    } else if (IsName(attr, L"name")) {
      face = value;
    } else if (IsName(attr, L"size")) {
      size = ParseDecimal(value);
    } else if (IsName(attr, L"bold")) {
      bold = IsTrueNoCase(value);
    } else if (IsName(attr, L"underline")) {
      underline = IsTrueNoCase(value);
    } else if (IsName(attr, L"italic")) {
      italic = IsTrueNoCase(value);
    } else if (IsName(attr, L"strikeout")) {
      strikeout = IsTrueNoCase(value);
    } else if (IsName(attr, L"default")) {
      isDefault = IsTrueNoCase(value);
    } else if (IsName(attr, L"shared")) {
      shared = IsTrueNoCase(value);
    }
  });
  // A font needs a non-negative id and a face name. With default="true" it is also made the host's
  // default font.
  if (id >= 0 && face != nullptr) {
    host->AddFont(id, face, size, bold, underline, italic, strikeout, shared);
    if (isDefault) {
      host->SetDefaultFont(face, size, bold, underline, italic, strikeout, shared);
    }
  }
}

void CLayoutBuilder::RegisterDefaultAttributes(CXmlNode& node, CPaintHost* host) {
  const wchar_t* name = nullptr;
  const wchar_t* list = nullptr;
  bool shared = false;
  ForEachAttribute(node, [&](const wchar_t* attr, const wchar_t* value) {
    if (IsName(attr, L"name")) {
      name = value;
    } else if (IsName(attr, L"value")) {
      list = value;
    } else if (IsName(attr, L"shared")) {
      shared = IsTrueNoCase(value);
    }
  });
  if (name != nullptr) {
    // A missing value attribute registers an empty list for the name.
    host->AddDefaultAttributes(name, list != nullptr ? list : L"", shared);
  }
}

void CLayoutBuilder::RegisterLanguageText(CXmlNode& node) {
  int id = -1;
  const wchar_t* text = nullptr;
  ForEachAttribute(node, [&](const wchar_t* attr, const wchar_t* value) {
    if (IsName(attr, L"id")) {
      id = ParseDecimal(value);
    } else if (IsName(attr, L"value")) {
      text = value;
    }
  });
  if (id >= 0 && text != nullptr) {
    // Language texts go to a store kept by the class, not to this host.
    CPaintHost::AddLanguageText(id, text);
  }
}

CControlUI* CLayoutBuilder::CreateBuiltIn(const wchar_t* className) {
  // The switch on the name's length limits the case-insensitive comparisons to names that could
  // match. For example, "vbox" and "VerticalLayout" both make a vertical layout.
  switch (wcslen(className)) {
    case 4:
      if (IsName(className, L"VBox")) return new CVerticalLayoutUI();
      if (IsName(className, L"HBox")) return new CHorizontalLayoutUI();
      break;
    case 5:
      if (IsName(className, L"Label")) return new CLabelUI();
      break;
    case 6:
      if (IsName(className, L"Button")) return new CButtonUI();
      break;
    case 7:
      if (IsName(className, L"Control")) return new CControlUI();
      break;
    case 9:
      if (IsName(className, L"Container")) return new CContainerUI();
      break;
    case 14:
      if (IsName(className, L"VerticalLayout")) return new CVerticalLayoutUI();
      break;
    case 16:
      if (IsName(className, L"HorizontalLayout")) return new CHorizontalLayoutUI();
      break;
    default:
      break;
  }
  return nullptr;
}

CControlUI* CLayoutBuilder::CreateControl(const wchar_t* className, CPaintHost* host) {
  CControlUI* control = CreateBuiltIn(className);
  // Lookup order is built-in classes first, then each registered plugin until one returns a
  // control (only when a host is given), then the callback's CreateCustomControl.
  if (control == nullptr && host != nullptr) {
    const CUIPtrArray& plugins = CPaintHost::Plugins();
    for (int i = 0; i < plugins.GetSize() && control == nullptr; ++i) {
      auto create = reinterpret_cast<CPaintHost::PluginCreateProc>(plugins.GetAt(i));
      control = create(className);
    }
  }
  if (control == nullptr && m_callback != nullptr) {
    control = m_callback->CreateCustomControl(className);
  }
  return control;
}

void CLayoutBuilder::BuildInclude(CXmlNode& element, CControlUI* parent, CPaintHost* host) {
  // kMaxIncludeDepth bounds nested includes, so a layout that includes itself stops after that
  // many levels.
  if (!element.HasAttributes() || m_includeDepth >= kMaxIncludeDepth) {
    return;
  }
  wchar_t value[500] = {};
  int count = 1;
  // count defaults to 1, and a count of 0 or less adds nothing.
  if (element.GetAttributeValue(L"count", value, sizeof(value) / sizeof(value[0]))) {
    count = ParseDecimal(value);
  }
  wchar_t source[500] = {};
  if (!element.GetAttributeValue(L"source", source, sizeof(source) / sizeof(source[0]))) {
    return;
  }
  CLayoutBuilder nested;
  // The nested builder owns its own document, and its depth is one more than this builder's.
  nested.m_includeDepth = m_includeDepth + 1;
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      if (m_resourceType != nullptr) {
        // Under a resource load, source is a decimal resource id; for example, "105" loads
        // resource 105 of the same type.
        nested.Create(MAKEINTRESOURCEW(ParseDecimal(source)), m_resourceType, m_callback, host, parent);
      } else {
        nested.Create(source, nullptr, m_callback, host, parent);
      }
      // If the first load gave no document, no further copy is attempted.
      if (!nested.m_xml.IsValid()) {
        return;  // nothing to repeat
      }
    } else {
      // Later copies rebuild from the document already parsed, and each adds its controls to the
      // same parent.
      nested.Create(m_callback, host, parent);
    }
  }
}

CControlUI* CLayoutBuilder::BuildLevel(const CXmlNode& element, CControlUI* parent, CPaintHost* host) {
  IContainerUI* container = nullptr;
  bool containerLooked = false;
  CControlUI* first = nullptr;
  // Returns the first control created at this level. Controls go into the parent's container, and
  // with no parent only the first one is handed back.
  for (CXmlNode node = element.GetChild(); node.IsValid(); node = node.GetSibling()) {
    const wchar_t* className = node.GetName();
    if (IsResourceElement(className)) {
      continue;
    }
    if (IsName(className, L"Include")) {
      BuildInclude(node, parent, host);
      continue;
    }
    // Tree nodes need the tree view, which this framework leaves out: skipped like unknowns.
    CControlUI* control = IsName(className, L"TreeNode") ? nullptr : CreateControl(className, host);
    if (control == nullptr) {
      continue;
    }
    // Children are built into the new control before it joins its parent.
    if (node.HasChildren()) {
      BuildLevel(node, control, host);
    }
    if (parent != nullptr) {
      // A cover="true" child becomes the parent's cover instead of a container item.
      if (IsCover(node)) {
        parent->SetCover(control);
      } else {
        // The parent's container interface is looked up once per level, at the first child that
        // needs it.
        if (!containerLooked) {
          container = static_cast<IContainerUI*>(parent->FindInterface(L"IContainer"));
          containerLooked = true;
        }
        if (container == nullptr) {
          // A parent without a container takes no children. The control is deleted, the rest of
          // this level is abandoned, and null is returned.
          control->DeleteSelf();
          return nullptr;
        }
        if (!container->Add(control)) {
          // A control that the container refuses is deleted, and the walk goes on with the next
          // sibling.
          control->DeleteSelf();
          continue;
        }
      }
    }
    if (host != nullptr) {
      // The host is attached only while attributes are applied, and it is detached again below.
      // Defaults registered for the class name come first, so the element's own attributes are
      // applied after them.
      control->AttachHost(host, nullptr, false);
      const wchar_t* defaults = host->DefaultAttributes(className);
      if (defaults != nullptr) {
        control->ApplyAttributeList(defaults);
      }
    }
    const int count = node.GetAttributeCount();
    for (int i = 0; i < count; ++i) {
      control->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
    }
    if (host != nullptr) {
      control->AttachHost(nullptr, nullptr, false);
    }
    if (first == nullptr) {
      first = control;
    }
  }
  return first;
}

}  // namespace SkinUI
