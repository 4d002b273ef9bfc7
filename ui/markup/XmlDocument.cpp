/*
 * Parses XML in place. The loaders turn their input into one malloc'd UTF-16 buffer owned by the
 * document. Parse then walks that buffer recursively, with ParseElements and ParseContent calling
 * each other, and builds a flat, int-indexed element table. Each record links to its parent, first
 * child and next sibling, and stores offsets into the buffer. Names, attribute values and text are
 * cut out by writing terminators into the buffer, and ParseData decodes entities by compacting
 * text in place. A failed parse frees both the buffer and the table but keeps the error message
 * and up to 49 characters of text from where parsing stopped.
 */
#include "ui/markup/XmlDocument.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "ui/markup/ResourceBytes.h"
#include "ui/markup/ResourceSettings.h"
#include "ui/markup/SkinArchive.h"

namespace SkinUI {

namespace {

// The unsigned subtraction wraps 0 to a huge value, so the terminator never counts as white space
// and scans stop there; 32 gives 31 and counts, while 33 gives 32 and does not.
inline bool IsWhitespace(wchar_t ch) {
  return static_cast<unsigned>(ch) - 1u < 32u;  // codes 1 to 32
}

inline wchar_t* SkipWhitespace(wchar_t* p) {
  while (IsWhitespace(*p)) {
    ++p;
  }
  return p;
}

// Letters and digits by the runtime's classification, "_" and ":"; ASCII from a table.
class NameChars {
public:
  // Built once during static initialization; "-" and "." are not name characters here, so a name
  // ends before them.
  NameChars() {
    for (int ch = 0; ch < 128; ++ch) {
      m_ascii[ch] = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                    ch == '_' || ch == ':';
    }
  }
  bool operator()(wchar_t ch) const {
    // Characters from 128 up go to iswalnum, so their class follows the C runtime's current
    // locale.
    return ch < 128 ? m_ascii[ch] : iswalnum(ch) != 0;
  }

private:
  bool m_ascii[128];
};

const NameChars IsNameChar;

// Whether `ch` is below 64 and its bit is set in `stops`, without a branch on the range
// (digits and punctuation below 64 are frequent in values and would be mispredicted).
inline bool IsStop(unsigned long long stops, wchar_t ch) {
  const unsigned code = ch;
  // Masking the shift to 6 bits keeps it in range, and the (code < 64) factor clears the result
  // above 63. For example "<" (60) tests bit 60, while "A" (65) would test bit 1 but gets 0.
  return ((stops >> (code & 63)) & static_cast<unsigned long long>(code < 64)) != 0;
}

}  // namespace

CXmlDocument::CXmlDocument(const wchar_t* text)
    : m_text(nullptr), m_elements(nullptr), m_elementCount(0), m_elementCapacity(0), m_preserveWhitespace(true) {
  m_errorMessage[0] = L'\0';
  m_errorLocation[0] = L'\0';
  // A text given here is parsed with white space preserved, because SetPreserveWhitespace can only
  // affect later loads.
  if (text != nullptr) {
    Load(text);
  }
}

CXmlDocument::~CXmlDocument() {
  Release();
}

void CXmlDocument::Release() {
  free(m_text);
  m_text = nullptr;
  free(m_elements);
  m_elements = nullptr;
  m_elementCount = 0;
  m_elementCapacity = 0;
}

bool CXmlDocument::Load(const wchar_t* text) {
  Release();
  // A null text loads as an empty document: the parse succeeds, but GetRoot returns an invalid
  // node because no element record follows the placeholder.
  if (text == nullptr) {
    text = L"";
  }
  const size_t length = wcslen(text);
  m_text = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
  if (m_text == nullptr) {
    SetLoadError(L"Out of memory");
    return false;
  }
  memcpy(m_text, text, (length + 1) * sizeof(wchar_t));
  return ParseOwnedText();
}

bool CXmlDocument::LoadBuffer(wchar_t* text) {
  Release();
  // A null buffer is treated as a failed allocation, so a malloc result can be passed in without
  // checking it first.
  if (text == nullptr) {
    SetLoadError(L"Out of memory");
    return false;
  }
  m_text = text;
  return ParseOwnedText();
}

bool CXmlDocument::ParseOwnedText() {
  if (!Parse()) {
    // Release frees the buffer and the table, but it leaves the error texts set by the parse
    // untouched.
    Release();
    return false;
  }
  return true;
}

bool CXmlDocument::LoadFromMem(const BYTE* data, DWORD size, XmlEncoding encoding) {
  Release();
  if (data == nullptr) {
    size = 0;
  }
  if (encoding == XmlEncoding::Unicode) {
    // Little-endian unless the byte-order mark says otherwise; data without a mark is read as
    // little-endian UTF-16 too.
    bool bigEndian = false;
    const BYTE* units = data;
    // An odd trailing byte is dropped, and a null data pointer arrives here with size 0, so
    // data[0] is read only when at least two bytes exist.
    DWORD bytes = size & ~1u;
    if (bytes >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE))) {
      bigEndian = data[0] == 0xFE;
      units += 2;
      bytes -= 2;
    }
    const size_t count = bytes / 2;
    m_text = static_cast<wchar_t*>(malloc((count + 1) * sizeof(wchar_t)));
    if (m_text == nullptr) {
      SetLoadError(L"Out of memory");
      return false;
    }
    for (size_t i = 0; i < count; ++i) {
      const BYTE first = units[i * 2];
      const BYTE second = units[i * 2 + 1];
      // For example, the bytes FE FF 00 41 select big-endian order, and the unit after the mark
      // becomes 0x0041.
      m_text[i] = bigEndian ? static_cast<wchar_t>((first << 8) | second) : static_cast<wchar_t>((second << 8) | first);
    }
    m_text[count] = L'\0';
  } else {
    const UINT codePage = (encoding == XmlEncoding::Ansi) ? CP_ACP : CP_UTF8;
    const char* source = reinterpret_cast<const char*>(data);
    DWORD length = size;
    // The UTF-8 mark is removed only for Utf8; a file holding nothing but the mark leaves length 0
    // and loads as an empty document.
    if (encoding == XmlEncoding::Utf8 && size > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
      source += 3;
      length -= 3;
    }
    // MultiByteToWideChar takes an int length.
    if (length > INT_MAX) {
      SetLoadError(L"File too large");
      return false;
    }
    // The first call only measures; empty input skips conversion and yields an empty text.
    const int count = length == 0 ? 0 : MultiByteToWideChar(codePage, 0, source, static_cast<int>(length), nullptr, 0);
    if (length != 0 && count <= 0) {
      SetLoadError(L"Could not convert text");
      return false;
    }
    m_text = static_cast<wchar_t*>(malloc((static_cast<size_t>(count) + 1) * sizeof(wchar_t)));
    if (m_text == nullptr) {
      SetLoadError(L"Out of memory");
      return false;
    }
    if (count > 0 && MultiByteToWideChar(codePage, 0, source, static_cast<int>(length), m_text, count) != count) {
      Release();
      SetLoadError(L"Could not convert text");
      return false;
    }
    m_text[count] = L'\0';
  }
  return ParseOwnedText();
}

bool CXmlDocument::LoadFromFile(const wchar_t* name, XmlEncoding encoding) {
  Release();
  const CResourceSettings& settings = CResourceSettings::Process();
  // The resource folder is stored ending in a separator, so the name or archive name is appended
  // directly.
  CUIString path = settings.ResourceFolder();
  CResourceBytes bytes;
  if (settings.ResourceArchiveName().IsEmpty()) {
    path += name;
    switch (ReadWholeFile(path, kMaxFileSize, bytes)) {
      case ResourceReadResult::Ok: break;
      case ResourceReadResult::Empty: SetLoadError(L"File is empty"); return false;
      case ResourceReadResult::TooLarge: SetLoadError(L"File too large"); return false;
      case ResourceReadResult::ReadFailed: SetLoadError(L"Could not read file"); return false;
      default: SetLoadError(L"Error opening file"); return false;
    }
  } else {
    path += settings.ResourceArchiveName();
    // The archive kept open by the settings is reused; without one, the archive file is opened for
    // this single read.
    CSkinArchive* archive = settings.CachedResourceArchive();
    CSkinArchive* openedHere = nullptr;
    if (archive == nullptr) {
      openedHere = CSkinArchive::OpenFile(path, settings.ResourceArchivePassword());
      archive = openedHere;
    }
    if (archive == nullptr) {
      SetLoadError(L"Error opening zip file");
      return false;
    }
    const ResourceReadResult result = ReadArchiveEntry(*archive, name, kMaxFileSize, bytes);
    // Deleting null is a no-op, so a cached archive stays open.
    delete openedHere;
    switch (result) {
      case ResourceReadResult::Ok: break;
      case ResourceReadResult::NotFound: SetLoadError(L"Could not find ziped file"); return false;
      case ResourceReadResult::Empty: SetLoadError(L"File is empty"); return false;
      case ResourceReadResult::TooLarge: SetLoadError(L"File too large"); return false;
      default: SetLoadError(L"Could not unzip file"); return false;
    }
  }
  // LoadFromMem takes a DWORD size.
  if (bytes.Size() > MAXDWORD) {
    SetLoadError(L"File too large");
    return false;
  }
  return LoadFromMem(bytes.Data(), static_cast<DWORD>(bytes.Size()), encoding);
}

void CXmlDocument::SetLoadError(const wchar_t* message) {
  // The message is cut to 99 characters, and any earlier location is cleared.
  wcsncpy(m_errorMessage, message, 99);
  m_errorMessage[99] = L'\0';
  m_errorLocation[0] = L'\0';
}

bool CXmlDocument::Fail(const wchar_t* message, const wchar_t* location) {
  SetLoadError(message);
  int i = 0;
  // The location points into the text being parsed, so it shows up to 49 characters from where
  // parsing stopped.
  for (; i < 49 && location[i] != L'\0'; ++i) {
    m_errorLocation[i] = location[i];
  }
  m_errorLocation[i] = L'\0';
  return false;
}

void CXmlDocument::GetLastErrorMessage(wchar_t* buffer, int max) const {
  if (buffer != nullptr && max > 0) {
    lstrcpynW(buffer, m_errorMessage, max);
  }
}

void CXmlDocument::GetLastErrorLocation(wchar_t* buffer, int max) const {
  if (buffer != nullptr && max > 0) {
    lstrcpynW(buffer, m_errorLocation, max);
  }
}

CXmlNode CXmlDocument::GetRoot() {
  // Record 0 is the placeholder, so a count above 1 means the first top-level element was parsed;
  // after a failed parse the count is 0.
  return m_elementCount > 1 ? CXmlNode(this, 1) : CXmlNode();
}

int CXmlDocument::AddElement() {
  if (m_elementCount >= m_elementCapacity) {
    // The capacity grows by half plus 500: 0, then 500, then 1250, then 2375. realloc may move the
    // table, so references into m_elements taken before this call are stale afterwards.
    const long long capacity = m_elementCapacity + m_elementCapacity / 2 + 500LL;
    if (capacity > INT_MAX / static_cast<long long>(sizeof(Element))) {
      return -1;
    }
    void* grown = realloc(m_elements, static_cast<size_t>(capacity) * sizeof(Element));
    if (grown == nullptr) {
      return -1;
    }
    m_elements = static_cast<Element*>(grown);
    m_elementCapacity = static_cast<int>(capacity);
  }
  return m_elementCount++;
}

bool CXmlDocument::Parse() {
  free(m_elements);
  m_elements = nullptr;
  m_elementCount = 0;
  m_elementCapacity = 0;
  m_errorMessage[0] = L'\0';
  m_errorLocation[0] = L'\0';
  if (AddElement() != 0) {
    SetLoadError(L"Out of memory");
    return false;
  }
  // Record 0 is the parent of top-level elements; since StartElement links children only to
  // parents above 0, top-level elements are chained only as siblings of record 1.
  m_elements[0] = Element{0, 0, 0, 0, 0};
  wchar_t* p = m_text;
  return ParseElements(p, 0, 1);
}

// The elements of one parent, up to its end tag. `depth` is the nesting level of these
// elements (the root's is 1).
bool CXmlDocument::ParseElements(wchar_t*& p, int parent, int depth) {
  int previous = 0;
  for (;;) {
    // Pass 1: to the next tag. The end of the text (at the top) or the parent's end tag ends
    // this level.
    p = SkipWhitespace(p);
    // The end of the text is accepted at top level (parent 0) and among the root's children
    // (parent 1), so a root without an end tag still parses.
    if (*p == L'\0' && parent <= 1) {
      return true;
    }
    if (*p != L'<') {
      return Fail(L"Expected start tag", p);
    }
    // "</" is left in place for the caller's ParseContent to match against the element's name.
    if (p[1] == L'/') {
      return true;
    }
    *p++ = L'\0';
    // The "<" has just been overwritten with a terminator, which ends any text that came before
    // the tag.
    p = SkipWhitespace(p);

    // Pass 2: comments, declarations and processing instructions are passed over.
    if (*p == L'!' || *p == L'?') {
      SkipDeclaration(p);
      continue;
    }

    // Pass 3: the element's record, its name and its attributes.
    const int index = StartElement(p, parent, previous);
    if (index < 0) {
      return Fail(L"Out of memory", p);
    }
    // The name's end is found, but its terminator is written only after the content, since
    // ParseAttributes leaves a ">" or "/" in place for the checks that follow.
    while (IsNameChar(*p)) {
      ++p;
    }
    if (*p == L'\0') {
      return Fail(L"Error parsing element name", p);
    }
    wchar_t* nameEnd = p;
    if (!ParseAttributes(p)) {
      return false;
    }

    // Pass 4: an empty element, or its content and end tag.
    p = SkipWhitespace(p);
    if (p[0] == L'/' && p[1] == L'>') {
      // dataStart points at the "/", which becomes a terminator, so an empty element's value is
      // the empty text.
      m_elements[index].dataStart = static_cast<int>(p - m_text);
      *p = L'\0';
      p += 2;
    } else {
      // TextEnd is passed up as success, so every enclosing level returns true at the end of the
      // text.
      switch (ParseContent(p, index, parent, depth, nameEnd)) {
        case ContentEnd::Failed:
          return false;
        case ContentEnd::TextEnd:
          return true;
        case ContentEnd::EndTag:
          break;
      }
    }
    *nameEnd = L'\0';
  }
}

// Past "<!...->" (comments) or "<?...?>", or to the end of the text when unterminated.
void CXmlDocument::SkipDeclaration(wchar_t*& p) {
  // For "!" the scan stops at the first "->", as in "<!-- a -->"; for "?" it stops at "?>".
  const wchar_t first = (*p == L'!') ? L'-' : L'?';
  while (*p != L'\0' && !(p[0] == first && p[1] == L'>')) {
    ++p;
  }
  if (*p != L'\0') {
    p += 2;
  }
}

// A new element record named at `name`, linked after `previous` (which it becomes) or as the
// parent's first child; -1 without memory.
int CXmlDocument::StartElement(wchar_t* name, int parent, int& previous) {
  const int index = AddElement();
  if (index < 0) {
    return -1;
  }
  Element& element = m_elements[index];
  element.nameStart = static_cast<int>(name - m_text);
  element.firstChild = 0;
  element.nextSibling = 0;
  element.parent = parent;
  element.dataStart = 0;
  // The caller's `previous` is 0 until the first child of this level is started, so that child
  // becomes the parent's firstChild.
  if (previous > 0) {
    m_elements[previous].nextSibling = index;
  } else if (parent > 0) {
    m_elements[parent].firstChild = index;
  }
  previous = index;
  return index;
}

// From the ">" of a start tag: the element's text, its child elements and its end tag.
CXmlDocument::ContentEnd CXmlDocument::ParseContent(wchar_t*& p, int index, int parent, int depth,
                                                    wchar_t* nameEnd) {
  if (*p != L'>') {
    Fail(L"Expected start-tag closing", p);
    return ContentEnd::Failed;
  }
  ++p;
  // dataStart points just past ">"; ParseData then compacts this text, and dest tracks the end of
  // the compacted text.
  m_elements[index].dataStart = static_cast<int>(p - m_text);
  wchar_t* dataEnd = p;
  ParseData(p, dataEnd, L'<');
  if (*p == L'\0' && parent <= 1) {
    // The document ends inside this element: its name and text end here too.
    *dataEnd = L'\0';
    *nameEnd = L'\0';
    return ContentEnd::TextEnd;
  }
  if (*p != L'<') {
    Fail(L"Expected end-tag start", p);
    return ContentEnd::Failed;
  }
  if (p[1] != L'/') {
    // The check happens before recursing, so the call depth stays within kMaxDepth levels of
    // ParseElements.
    if (depth >= kMaxDepth) {
      Fail(L"Elements nested too deeply", p);
      return ContentEnd::Failed;
    }
    if (!ParseElements(p, index, depth + 1)) {
      return ContentEnd::Failed;
    }
  }
  // A child level ends at "</", so after the children, p rests on this element's end tag.
  if (p[0] == L'<' && p[1] == L'/') {
    *dataEnd = L'\0';
    *p = L'\0';
    p = SkipWhitespace(p + 2);
    const wchar_t* name = m_text + m_elements[index].nameStart;
    const int nameLength = static_cast<int>(nameEnd - name);
    // The name may still lack its terminator, so only its length is compared. "</ab>" against the
    // name "a" matches the "a", but the following check then finds "b" instead of ">" and fails.
    if (wcsncmp(p, name, nameLength) != 0) {
      Fail(L"Unmatched closing tag", p);
      return ContentEnd::Failed;
    }
    p = SkipWhitespace(p + nameLength);
    if (*p != L'>') {
      Fail(L"Unmatched closing tag", p);
      return ContentEnd::Failed;
    }
    ++p;
  }
  return ContentEnd::EndTag;
}

bool CXmlDocument::ParseAttributes(wchar_t*& p) {
  if (*p == L'>') {
    return true;
  }
  // The character after the name, normally white space, is overwritten to end the name; ">" and
  // "/" are kept for the checks that follow.
  if (*p != L'/') {
    *p++ = L'\0';  // ends the element name
  }
  for (;;) {
    p = SkipWhitespace(p);
    if (*p == L'\0' || *p == L'>' || *p == L'/') {
      return true;
    }
    wchar_t* nameEnd = p;
    while (IsNameChar(*nameEnd)) {
      ++nameEnd;
    }
    // The fast path takes name=" with nothing between; otherwise white space may surround the "=".
    if (nameEnd[0] == L'=' && nameEnd[1] == L'"') {
      *nameEnd = L'\0';  // the usual name="value"
      p = nameEnd + 2;
    } else {
      p = SkipWhitespace(nameEnd);
      if (*p != L'=') {
        return Fail(L"Error while parsing attributes", p);
      }
      *p++ = L' ';
      *nameEnd = L'\0';
      p = SkipWhitespace(p);
      if (*p != L'"') {
        return Fail(L"Expected attribute value", p);
      }
      ++p;
    }
    wchar_t* valueEnd = p;
    // An unterminated value runs to the end of the text and fails below.
    ParseData(p, valueEnd, L'"');
    if (*p == L'\0') {
      return Fail(L"Error while parsing attribute string", p);
    }
    *valueEnd = L'\0';
    // When compaction moved nothing, the terminator has already replaced the closing quote;
    // otherwise the quote becomes a blank. Either way the quote is gone before p steps past it.
    if (valueEnd != p) {
      *p = L' ';  // keeps the attribute mapping's walk over blanks
    }
    ++p;
  }
}

// Copies text toward `dest` up to `stop` (or the end), decoding the five predefined entities
// and, without preserve-whitespace, collapsing white space after a space. The characters
// between the compacted end and the stop become spaces.
void CXmlDocument::ParseData(wchar_t*& p, wchar_t*& dest, wchar_t stop) {
  wchar_t* read = p;
  wchar_t* write = dest;
  // Nothing moves until the first entity or collapsed run: scan without writing. Every
  // character that ends the scan is below 64.
  if (write == read) {
    // "<" and the quote, "&", the terminator and the space are all below 64, so one 64-bit mask
    // can hold them. Text up to the first entity, or the first space when collapsing, needs no
    // copying, so it is only scanned.
    const unsigned long long stops = (1ull << stop) | (1ull << L'&') | 1ull |
                                     (m_preserveWhitespace ? 0ull : (1ull << L' '));
    while (!IsStop(stops, *read)) {
      ++read;
    }
    write = read;
  }
  for (;;) {
    const wchar_t ch = *read;
    if (ch == stop || ch == L'\0') {
      break;
    }
    if (ch == L'&') {
      ++read;
      // Entities are matched by exact spelling; an unknown "&" is kept as it is, and reading
      // continues right after it.
      if (read[0] == L'a' && read[1] == L'm' && read[2] == L'p' && read[3] == L';') {
        *write++ = L'&';
        read += 4;
      } else if (read[0] == L'l' && read[1] == L't' && read[2] == L';') {
        *write++ = L'<';
        read += 3;
      } else if (read[0] == L'g' && read[1] == L't' && read[2] == L';') {
        *write++ = L'>';
        read += 3;
      } else if (read[0] == L'q' && read[1] == L'u' && read[2] == L'o' && read[3] == L't' && read[4] == L';') {
        *write++ = L'"';
        read += 5;
      } else if (read[0] == L'a' && read[1] == L'p' && read[2] == L'o' && read[3] == L's' && read[4] == L';') {
        *write++ = L'\'';
        read += 5;
      } else {
        *write++ = L'&';
      }
      continue;
    }
    *write++ = ch;
    ++read;
    // Only a space starts a collapse. "a \n\t b" becomes "a b", but a tab followed by spaces is
    // left as it stands.
    if (ch == L' ' && !m_preserveWhitespace) {
      while (IsWhitespace(*read)) {
        ++read;
      }
    }
  }
  // Each decoded entity or collapsed run shortens the text. "x&lt;y" becomes "x<y", and the three
  // freed cells before the stop become blanks, so they hold no leftover characters.
  for (wchar_t* fill = write; fill < read; ++fill) {
    *fill = L' ';
  }
  p = read;
  dest = write;
}

}  // namespace SkinUI
