/*
 * Gives a read-only view of one element in a CXmlDocument's flat element table, held as a document
 * pointer and an element index. Navigation follows the parent, firstChild and nextSibling indexes
 * stored in that table, and index 0 yields an empty node. Names, values and attributes are
 * pointers into the document's own text buffer, whose pieces are already terminated. Attribute
 * positions are found on the first attribute query and kept as offsets in the node. A node without
 * a document, such as a default-constructed one, answers null, false, -1 or an empty node to every
 * query.
 */
#include <wchar.h>

#include "ui/markup/XmlDocument.h"

namespace SkinUI {

namespace {

const wchar_t kEmpty[] = L"";

// Counts characters 1 to 32 as blanks with a single unsigned comparison: a space (32) gives 31,
// which is below 32, while the terminator 0 wraps to the largest unsigned value and stops the
// walk.
const wchar_t* SkipBlanks(const wchar_t* p) {
  while (static_cast<unsigned>(*p) - 1u < 32u) {
    ++p;
  }
  return p;
}

// A value goes whole into a buffer of `max` (at least 1) characters, terminated, or not at all:
// a value cut short would be acted on as another value. False leaves the empty text.
bool CopyWhole(const wchar_t* value, wchar_t* buffer, int max) {
  // Worked case: for "abc" and max 4 the length 3 fits, and all four characters including the
  // terminator are copied. With max 3 the copy is refused and the buffer is left empty.
  const size_t length = wcslen(value);
  if (length >= static_cast<size_t>(max)) {
    buffer[0] = L'\0';
    return false;
  }
  wmemcpy(buffer, value, length + 1);
  return true;
}

}  // namespace

CXmlNode::CXmlNode() : m_element(0), m_attributeCount(0), m_document(nullptr) {}

CXmlNode::CXmlNode(CXmlDocument* document, int element)
    : m_element(element), m_attributeCount(0), m_document(document) {}

// GetParent, GetSibling and GetChild read one link of the element record, and a stored 0 means
// there is no such element.
CXmlNode CXmlNode::GetParent() const {
  if (m_document == nullptr) {
    return CXmlNode();
  }
  const int index = m_document->m_elements[m_element].parent;
  return index == 0 ? CXmlNode() : CXmlNode(m_document, index);
}

CXmlNode CXmlNode::GetSibling() const {
  if (m_document == nullptr) {
    return CXmlNode();
  }
  const int index = m_document->m_elements[m_element].nextSibling;
  return index == 0 ? CXmlNode() : CXmlNode(m_document, index);
}

CXmlNode CXmlNode::GetChild() const {
  if (m_document == nullptr) {
    return CXmlNode();
  }
  const int index = m_document->m_elements[m_element].firstChild;
  return index == 0 ? CXmlNode() : CXmlNode(m_document, index);
}

CXmlNode CXmlNode::GetChild(const wchar_t* name) const {
  if (m_document == nullptr || name == nullptr) {
    return CXmlNode();
  }
  // Compares the element name exactly and case-sensitively against each child in sibling order,
  // and returns the first match.
  for (int index = m_document->m_elements[m_element].firstChild; index != 0;
       index = m_document->m_elements[index].nextSibling) {
    if (wcscmp(m_document->m_text + m_document->m_elements[index].nameStart, name) == 0) {
      return CXmlNode(m_document, index);
    }
  }
  return CXmlNode();
}

bool CXmlNode::HasSiblings() const {
  return m_document != nullptr && m_document->m_elements[m_element].nextSibling != 0;
}

bool CXmlNode::HasChildren() const {
  return m_document != nullptr && m_document->m_elements[m_element].firstChild != 0;
}

const wchar_t* CXmlNode::GetName() const {
  return m_document == nullptr ? nullptr : m_document->m_text + m_document->m_elements[m_element].nameStart;
}

const wchar_t* CXmlNode::GetValue() const {
  return m_document == nullptr ? nullptr : m_document->m_text + m_document->m_elements[m_element].dataStart;
}

// Walks the terminated pieces of the start tag, from the element name to the data start:
// each attribute is a name, its terminator, blanks, a quote and the value.
void CXmlNode::MapAttributes() {
  m_attributeCount = 0;
  const wchar_t* text = m_document->m_text;
  const wchar_t* p = text + m_document->m_elements[m_element].nameStart;
  const wchar_t* end = text + m_document->m_elements[m_element].dataStart;
  // Skips the element name and its terminator to reach the first attribute.
  p += wcslen(p) + 1;
  while (p < end && m_attributeCount < kMaxAttributes) {
    p = SkipBlanks(p);
    if (p >= end) {
      return;
    }
    const wchar_t* name = p;
    p += wcslen(p) + 1;
    if (p >= end) {
      return;
    }
    p = SkipBlanks(p);
    // A value must open with a double quote; otherwise the walk stops and keeps the attributes
    // found so far.
    if (p >= end || *p != L'"') {
      return;
    }
    ++p;
    // Stores offsets into m_text rather than pointers, so a copied node still reads the same
    // document text.
    m_attributes[m_attributeCount].name = static_cast<int>(name - text);
    m_attributes[m_attributeCount].value = static_cast<int>(p - text);
    ++m_attributeCount;
    p += wcslen(p) + 1;
  }
}

bool CXmlNode::HasAttributes() {
  if (m_document == nullptr) {
    return false;
  }
  // A count of 0 also means "not mapped yet", so an element without attributes is walked again on
  // every call.
  if (m_attributeCount == 0) {
    MapAttributes();
  }
  return m_attributeCount > 0;
}

int CXmlNode::GetAttributeCount() {
  return HasAttributes() ? m_attributeCount : 0;
}

int CXmlNode::FindAttribute(const wchar_t* name) {
  if (name == nullptr || !HasAttributes()) {
    return -1;
  }
  for (int i = 0; i < m_attributeCount; ++i) {
    if (wcscmp(m_document->m_text + m_attributes[i].name, name) == 0) {
      return i;
    }
  }
  return -1;
}

bool CXmlNode::HasAttribute(const wchar_t* name) {
  return FindAttribute(name) >= 0;
}

const wchar_t* CXmlNode::GetAttributeName(int index) {
  if (m_document == nullptr) {
    return nullptr;
  }
  // An index out of range yields the empty text, while a node without a document yields null.
  if (index < 0 || index >= GetAttributeCount()) {
    return kEmpty;
  }
  return m_document->m_text + m_attributes[index].name;
}

const wchar_t* CXmlNode::GetAttributeValue(int index) {
  if (m_document == nullptr) {
    return nullptr;
  }
  if (index < 0 || index >= GetAttributeCount()) {
    return kEmpty;
  }
  return m_document->m_text + m_attributes[index].value;
}

const wchar_t* CXmlNode::GetAttributeValue(const wchar_t* name) {
  if (m_document == nullptr) {
    return nullptr;
  }
  const int index = FindAttribute(name);
  return index < 0 ? kEmpty : m_document->m_text + m_attributes[index].value;
}

bool CXmlNode::GetAttributeValue(int index, wchar_t* buffer, int max) {
  if (m_document == nullptr || index < 0 || index >= GetAttributeCount() || buffer == nullptr || max <= 0) {
    return false;
  }
  return CopyWhole(m_document->m_text + m_attributes[index].value, buffer, max);
}

bool CXmlNode::GetAttributeValue(const wchar_t* name, wchar_t* buffer, int max) {
  // There is no document check here because FindAttribute returns -1 through HasAttributes when
  // the document is null.
  const int index = FindAttribute(name);
  if (index < 0 || buffer == nullptr || max <= 0) {
    return false;
  }
  return CopyWhole(m_document->m_text + m_attributes[index].value, buffer, max);
}

}  // namespace SkinUI
