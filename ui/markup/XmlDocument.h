#pragma once

#include <windows.h>

#include <stddef.h>

namespace SkinUI {

class CXmlDocument;

// How LoadFromMem turns bytes into UTF-16 text.
enum class XmlEncoding {
  Utf8 = 0,
  Unicode = 1,  // UTF-16 with a byte-order mark
  Ansi = 2,     // the system's ANSI code page
};

// Handle of one element of a CXmlDocument; a value type. The texts it returns point into the
// document's buffer and live as long as that document holds the same parse.
class CXmlNode {
public:
  static constexpr int kMaxAttributes = 64;

  CXmlNode();
  CXmlNode(CXmlDocument* document, int element);

  bool IsValid() const { return m_document != nullptr; }
  CXmlNode GetParent() const;
  CXmlNode GetSibling() const;
  CXmlNode GetChild() const;
  // The first child named exactly `name`, or an invalid node.
  CXmlNode GetChild(const wchar_t* name) const;
  bool HasSiblings() const;
  bool HasChildren() const;
  const wchar_t* GetName() const;
  const wchar_t* GetValue() const;

  // Attributes are mapped on the first call of one of these; at most 64 are visible.
  bool HasAttributes();
  bool HasAttribute(const wchar_t* name);
  int GetAttributeCount();
  const wchar_t* GetAttributeName(int index);
  const wchar_t* GetAttributeValue(int index);
  const wchar_t* GetAttributeValue(const wchar_t* name);
  // Copy the value with its terminator into a buffer of `max` characters. False when the
  // attribute is missing or the value does not fit (the buffer then holds the empty text).
  bool GetAttributeValue(int index, wchar_t* buffer, int max);
  bool GetAttributeValue(const wchar_t* name, wchar_t* buffer, int max);

private:
  void MapAttributes();
  int FindAttribute(const wchar_t* name);

  int m_element;
  int m_attributeCount;
  struct Attribute {
    int name;   // offsets into the document's text
    int value;
  } m_attributes[kMaxAttributes];
  CXmlDocument* m_document;
};

// An XML document parsed in place: the text is converted once to UTF-16 into one buffer, and
// names, values and text content are cut out of it by writing terminators. Elements live in
// one flat table (record 0 is a placeholder, record 1 the root). The document owns both.
class CXmlDocument {
public:
  static constexpr size_t kMaxFileSize = 4 * 1024 * 1024;
  // Elements may nest this deep. Real layouts nest a few dozen levels at most; the bound keeps
  // the recursive parse far inside any thread's stack.
  static constexpr int kMaxDepth = 1000;

  explicit CXmlDocument(const wchar_t* text = nullptr);
  CXmlDocument(const CXmlDocument&) = delete;
  CXmlDocument& operator=(const CXmlDocument&) = delete;
  ~CXmlDocument();

  bool Load(const wchar_t* text);
  // Takes over a malloc'd, zero-terminated UTF-16 text and parses it in place; the document
  // frees it, also when the parse fails. Load and LoadFromMem end here after their copy or
  // conversion.
  bool LoadBuffer(wchar_t* text);
  bool LoadFromMem(const BYTE* data, DWORD size, XmlEncoding encoding = XmlEncoding::Utf8);
  // Reads `name` from the resource folder, or from the skin archive when one is selected.
  bool LoadFromFile(const wchar_t* name, XmlEncoding encoding = XmlEncoding::Utf8);
  void Release();
  bool IsValid() const { return m_elements != nullptr; }
  void SetPreserveWhitespace(bool preserve = true) { m_preserveWhitespace = preserve; }
  // Copy the text into a buffer of `max` characters, cut to max - 1 and always terminated.
  void GetLastErrorMessage(wchar_t* buffer, int max) const;
  void GetLastErrorLocation(wchar_t* buffer, int max) const;
  CXmlNode GetRoot();

private:
  friend class CXmlNode;

  struct Element {
    int nameStart;
    int firstChild;
    int nextSibling;
    int parent;
    int dataStart;
  };

  bool ParseOwnedText();
  bool Parse();
  // How the content of an element ended: at its end tag, at the end of the text, or in error.
  enum class ContentEnd { EndTag, TextEnd, Failed };

  bool ParseElements(wchar_t*& p, int parent, int depth);
  static void SkipDeclaration(wchar_t*& p);
  int StartElement(wchar_t* name, int parent, int& previous);
  ContentEnd ParseContent(wchar_t*& p, int index, int parent, int depth, wchar_t* nameEnd);
  bool ParseAttributes(wchar_t*& p);
  void ParseData(wchar_t*& p, wchar_t*& dest, wchar_t stop);
  int AddElement();
  bool Fail(const wchar_t* message, const wchar_t* location);
  void SetLoadError(const wchar_t* message);

  wchar_t* m_text;
  Element* m_elements;
  int m_elementCount;
  int m_elementCapacity;
  bool m_preserveWhitespace;
  wchar_t m_errorMessage[100];
  wchar_t m_errorLocation[50];
};

}  // namespace SkinUI
