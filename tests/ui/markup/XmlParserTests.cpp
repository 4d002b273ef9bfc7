/*
 * Drives the XML parser with in-memory wide strings and checks the tree it builds, its error text
 * and its copy-out helpers. Each test builds a document through the constructor, Load or
 * LoadBuffer, then reads nodes through CXmlNode and errors through the Message and Location
 * helpers. The cases fix behaviour at the edges: which inputs fail and with what message and
 * location, how much of a caller's buffer each copy may write, which entities expand, how
 * whitespace collapses, the attribute limit, and what a document that ends early still yields.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "tests/ui/markup/XmlErrorText.h"
#include "ui/markup/XmlDocument.h"

using SkinUI::CXmlDocument;
using SkinUI::CXmlNode;
using xmltest::Message;
using xmltest::Location;

namespace {

// Turns null into a visible marker, so EXPECT_EQ on std::wstring can tell null from empty and
// never builds a string from a null pointer.
std::wstring Str(const wchar_t* text) {
  return text == nullptr ? L"(null)" : text;
}

}  // namespace

TEST(XmlParser, EveryErrorMessageWithItsLocation) {
  // Text after a child or after the root, and single-quoted or unquoted values, are rejected.
  // Window closed by window fails, so tag names are compared case-sensitively. Where the input
  // runs out, as in <abc, the location is empty.
  struct Case {
    const wchar_t* text;
    const wchar_t* message;
    const wchar_t* location;
  } cases[] = {
      {L"text", L"Expected start tag", L"text"},
      {L"  <a/> tail", L"Expected start tag", L"tail"},
      {L"<a><b/>mixed</a>", L"Expected start tag", L"mixed</a>"},
      {L"<a><!-- c -->more</a>", L"Expected start tag", L"more</a>"},
      {L"<abc", L"Error parsing element name", L""},
      {L"<a/", L"Expected start-tag closing", L"/"},
      {L"<a/ >", L"Expected start-tag closing", L"/ >"},
      {L"<a x=\"1\"/ >", L"Expected start-tag closing", L"/ >"},
      {L"<a><b><c>text", L"Expected end-tag start", L""},
      {L"<a><b><c>", L"Expected end-tag start", L""},
      {L"<a><b><c></c>", L"Expected start tag", L""},
      {L"<a></b>", L"Unmatched closing tag", L"b>"},
      {L"<Window></window>", L"Unmatched closing tag", L"window>"},
      {L"<a></a x>", L"Unmatched closing tag", L"x>"},
      {L"<a></a", L"Unmatched closing tag", L""},
      {L"<a x>", L"Error while parsing attributes", L">"},
      {L"<a x y=\"1\">", L"Error while parsing attributes", L"y=\"1\">"},
      {L"<a x=\"1\" @>", L"Error while parsing attributes", L"@>"},
      {L"<a x='1'/>", L"Expected attribute value", L"'1'/>"},
      {L"<a x=1/>", L"Expected attribute value", L"1/>"},
      {L"<a x=\"1", L"Error while parsing attribute string", L""},
      {L"<a x=\"1\" y=\"never ends/>", L"Error while parsing attribute string", L""},
  };
  // A fresh document for each case keeps one case's error text from showing up in the next.
  for (const Case& c : cases) {
    CXmlDocument doc;
    EXPECT_FALSE(doc.Load(c.text)) << c.text;
    EXPECT_FALSE(doc.IsValid()) << c.text;
    EXPECT_EQ(std::wstring(c.message), Message(doc)) << c.text;
    EXPECT_EQ(std::wstring(c.location), Location(doc)) << c.text;
  }
}

TEST(XmlParser, LocationKeepsAtMost49CharactersAndStopsAtATerminator) {
  CXmlDocument doc;
  // An 80-character tail after the root is reported only by its first 49 characters.
  const std::wstring tail(80, L'z');
  EXPECT_FALSE(doc.Load((L"<a/>" + tail).c_str()));
  EXPECT_EQ(tail.substr(0, 49), Location(doc));
  // Attribute parsing stops at the single quote, so the location starts there.
  EXPECT_FALSE(doc.Load(L"<a b=\"1\" c=\"2\" 'x'>"));
  EXPECT_EQ(std::wstring(L"'x'>"), Location(doc));

  // Copies into a buffer of `max` characters: cut to max - 1, always terminated, nothing written
  // behind the buffer.
  const std::wstring message = Message(doc);
  // With max 1 only the terminator fits, and max 5 keeps 4 message characters. The four-character
  // location needs max 5 to keep its closing >, and max 4 drops it.
  struct Copy {
    bool location;
    int max;
    std::wstring text;
  } copies[] = {{false, 1, L""}, {false, 5, L"Erro"}, {false, 8, message.substr(0, 7)}, {false, 100, message},
                {true, 4, L"'x'"}, {true, 5, L"'x'>"}, {true, 8, L"'x'>"}};
  for (const Copy& c : copies) {
    SCOPED_TRACE(testing::Message() << (c.location ? "location" : "message") << ", max " << c.max);
    wchar_t buffer[110];
    // Filling with # marks every slot the copy did not touch, so the last check catches any write
    // past max.
    wmemset(buffer, L'#', 110);
    if (c.location) {
      doc.GetLastErrorLocation(buffer, c.max);
    } else {
      doc.GetLastErrorMessage(buffer, c.max);
    }
    // Searching only the first max characters means a terminator written beyond the allowed size
    // counts as missing.
    const wchar_t* end = wmemchr(buffer, L'\0', c.max);
    ASSERT_NE(nullptr, end) << "not terminated within the buffer";
    EXPECT_EQ(c.text, std::wstring(buffer, end - buffer));
    EXPECT_EQ(std::wstring(110 - c.max, L'#'), std::wstring(buffer + c.max, 110 - c.max));
  }
  // A successful parse clears the stored message as well as the error location.
  doc.Load(L"<ok/>");
  EXPECT_EQ(std::wstring(L""), Message(doc));  // cleared by the next parse
}

TEST(XmlParser, TreeNamesValuesAndAttributes) {
  // The declaration, the comment and the whitespace between elements are skipped, and spaces
  // around = in caption are accepted.
  CXmlDocument doc(
      L"<?xml version=\"1.0\"?>\n"
      L"<Window size=\"408,238\" caption = \"0,0,0,32\">\n"
      L"  <!-- fonts -->\n"
      L"  <Font id=\"0\" name=\"\x5fae\x8f6f\x96c5\x9ed1\" size=\"14\" bold=\"false\" default=\"true\"/>\n"
      L"  <VerticalLayout>page<Label text=\"a &lt;b&gt; &amp;&amp; &quot;q&quot; &apos;\"/><Button/></VerticalLayout>\n"
      L"</Window>\n");
  ASSERT_TRUE(doc.IsValid());
  CXmlNode root = doc.GetRoot();
  ASSERT_TRUE(root.IsValid());
  EXPECT_EQ(L"Window", Str(root.GetName()));
  EXPECT_FALSE(root.GetParent().IsValid());
  EXPECT_FALSE(root.HasSiblings());
  EXPECT_TRUE(root.HasChildren());
  // Attributes are indexed in document order, so index 1 is caption.
  EXPECT_EQ(2, root.GetAttributeCount());
  EXPECT_EQ(L"caption", Str(root.GetAttributeName(1)));
  EXPECT_EQ(L"0,0,0,32", Str(root.GetAttributeValue(L"caption")));

  CXmlNode font = root.GetChild();
  EXPECT_EQ(L"Font", Str(font.GetName()));
  EXPECT_EQ(L"", Str(font.GetValue()));  // empty-element tag
  EXPECT_FALSE(font.HasChildren());
  EXPECT_EQ(5, font.GetAttributeCount());
  EXPECT_EQ(L"\x5fae\x8f6f\x96c5\x9ed1", Str(font.GetAttributeValue(L"name")));
  // Index 4 is the fifth attribute, default.
  EXPECT_EQ(L"true", Str(font.GetAttributeValue(4)));
  EXPECT_TRUE(font.HasAttribute(L"bold"));
  EXPECT_FALSE(font.HasAttribute(L"Bold"));
  // On a valid node, a missing name and an out-of-range index, including -1, read as empty
  // strings. This differs from the nulls an invalid node returns below.
  EXPECT_EQ(L"", Str(font.GetAttributeValue(L"missing")));
  EXPECT_EQ(L"", Str(font.GetAttributeValue(5)));
  EXPECT_EQ(L"", Str(font.GetAttributeName(-1)));
  EXPECT_EQ(L"Window", Str(font.GetParent().GetName()));

  CXmlNode layout = font.GetSibling();
  EXPECT_EQ(L"VerticalLayout", Str(layout.GetName()));
  // The node's value is only the text before its first child.
  EXPECT_EQ(L"page", Str(layout.GetValue()));  // text before the first child
  EXPECT_FALSE(layout.HasSiblings());
  EXPECT_FALSE(layout.HasAttributes());
  EXPECT_EQ(L"VerticalLayout", Str(root.GetChild(L"VerticalLayout").GetName()));
  // Child lookup by name is case-sensitive.
  EXPECT_FALSE(root.GetChild(L"verticallayout").IsValid());
  CXmlNode label = layout.GetChild(L"Label");
  // All five predefined entities expand in attribute values.
  EXPECT_EQ(L"a <b> && \"q\" '", Str(label.GetAttributeValue(L"text")));
  EXPECT_EQ(L"Button", Str(label.GetSibling().GetName()));

  wchar_t buffer[6] = {};
  EXPECT_TRUE(font.GetAttributeValue(L"size", buffer, 6));
  EXPECT_EQ(std::wstring(L"14"), buffer);
  // Label has a single attribute, text, so index 1 is out of range.
  EXPECT_FALSE(label.GetAttributeValue(1, buffer, 6));
  EXPECT_FALSE(label.GetAttributeValue(L"none", buffer, 6));

  // A default-built node refers to no document, and its readers return null or 0 rather than empty
  // strings.
  CXmlNode invalid;
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_EQ(nullptr, invalid.GetName());
  EXPECT_EQ(nullptr, invalid.GetValue());
  EXPECT_EQ(nullptr, invalid.GetAttributeName(0));
  EXPECT_EQ(nullptr, invalid.GetAttributeValue(0));
  EXPECT_EQ(0, invalid.GetAttributeCount());
  EXPECT_FALSE(invalid.HasChildren());
  EXPECT_FALSE(invalid.GetChild().IsValid());
  EXPECT_FALSE(invalid.GetAttributeValue(L"x", buffer, 6));
}

// A value is copied whole with its terminator, or not at all: a value cut short would be read
// as another value. Nothing is written behind the buffer's `max` characters.
TEST(XmlParser, AttributeValueCopiesAreWholeOrNothing) {
  // Value lengths sit on the buffer limits: five characters need max 6, six need max 7, and the
  // empty value needs 1.
  CXmlDocument doc(L"<a empty=\"\" five=\"12345\" six=\"123456\" long=\"1234567890\"/>");
  CXmlNode node = doc.GetRoot();
  ASSERT_TRUE(node.IsValid());
  struct Case {
    const wchar_t* name;
    int index;
    int max;
    bool copied;
    const wchar_t* text;
  } cases[] = {
      {L"empty", 0, 1, true, L""},    {L"five", 1, 7, true, L"12345"}, {L"five", 1, 6, true, L"12345"},
      {L"five", 1, 5, false, L""},    {L"five", 1, 1, false, L""},     {L"six", 2, 6, false, L""},
      {L"six", 2, 7, true, L"123456"}, {L"long", 3, 6, false, L""},
  };
  // kSize is larger than every max, so every case leaves # slots behind the limit to check.
  const int kSize = 12;
  for (const Case& c : cases) {
    for (bool byName : {true, false}) {
      SCOPED_TRACE(testing::Message() << (byName ? "by name " : "by index ") << Str(c.name) << ", max " << c.max);
      wchar_t buffer[kSize];
      wmemset(buffer, L'#', kSize);
      const bool copied =
          byName ? node.GetAttributeValue(c.name, buffer, c.max) : node.GetAttributeValue(c.index, buffer, c.max);
      EXPECT_EQ(c.copied, copied);
      // Even a refused copy must leave a terminator within max, so the buffer reads as empty. Five
      // refused at max 5 shows that the terminator needs room too.
      const wchar_t* end = wmemchr(buffer, L'\0', c.max);
      ASSERT_NE(nullptr, end) << "not terminated within the buffer";
      EXPECT_EQ(std::wstring(c.text), std::wstring(buffer, end - buffer));
      EXPECT_EQ(std::wstring(kSize - c.max, L'#'), std::wstring(buffer + c.max, kSize - c.max));
    }
  }
  wchar_t untouched[2] = {L'#', L'#'};
  // max 0 has no room even for a terminator, and index 4 does not exist; in both calls the first
  // slot stays #.
  EXPECT_FALSE(node.GetAttributeValue(L"five", untouched, 0));
  EXPECT_FALSE(node.GetAttributeValue(4, untouched, 2));
  EXPECT_EQ(L'#', untouched[0]);
}

TEST(XmlParser, EntitiesAreExactAndCaseSensitive) {
  // Only the five named forms in exact lower case expand, and numeric references stay as written.
  // Expansion runs once, so &amp;lt; gives &lt; and not <. A name without its closing ; stays
  // literal, as do bare ampersands.
  struct Case {
    const wchar_t* value;
    const wchar_t* expected;
  } cases[] = {
      {L"&lt;b&gt;", L"<b>"},
      {L"&#65;&#x41;", L"&#65;&#x41;"},
      {L"&LT;&Amp;", L"&LT;&Amp;"},
      {L"&amp;lt;", L"&lt;"},
      {L"&&amp;&", L"&&&"},
      {L"&quot&apos;", L"&quot'"},
      {L"a&", L"a&"},
      {L"&lt", L"&lt"},
  };
  // Each value goes both into an attribute and into the element text, with the same expected
  // result for both.
  for (const Case& c : cases) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.Load((std::wstring(L"<a v=\"") + c.value + L"\">" + c.value + L"</a>").c_str())) << c.value;
    CXmlNode a = doc.GetRoot();
    EXPECT_EQ(std::wstring(c.expected), Str(a.GetAttributeValue(L"v"))) << c.value;
    EXPECT_EQ(std::wstring(c.expected), Str(a.GetValue())) << c.value;
  }
  // A compacted value is still followed by the next attribute.
  CXmlDocument doc(L"<a v=\"&lt;&lt;&lt;\" w=\"2\" x=\"&amp;\"/>");
  CXmlNode a = doc.GetRoot();
  // v shrinks from 12 characters to 3, yet w and x still read correctly, so the shortened value
  // does not take in the attribute after it.
  EXPECT_EQ(3, a.GetAttributeCount());
  EXPECT_EQ(L"2", Str(a.GetAttributeValue(L"w")));
  EXPECT_EQ(L"&", Str(a.GetAttributeValue(L"x")));
}

TEST(XmlParser, WhitespaceIsPreservedUnlessSwitchedOff) {
  const wchar_t* text = L"<a v=\"two   words\" w=\"x \t\n y\" z=\"p\tq\">text  with \r\n  runs</a>";
  CXmlDocument preserved(text);
  CXmlNode a = preserved.GetRoot();
  EXPECT_EQ(L"two   words", Str(a.GetAttributeValue(L"v")));
  EXPECT_EQ(L"text  with \r\n  runs", Str(a.GetValue()));

  CXmlDocument collapsed;
  // The switch is set before Load and applies to the parse that follows.
  collapsed.SetPreserveWhitespace(false);
  ASSERT_TRUE(collapsed.Load(text));
  CXmlNode b = collapsed.GetRoot();
  EXPECT_EQ(L"two words", Str(b.GetAttributeValue(L"v")));
  // The run in w starts with a space, so the tab and newline after it are dropped with it and
  // leave a single space.
  EXPECT_EQ(L"x y", Str(b.GetAttributeValue(L"w")));
  EXPECT_EQ(L"p\tq", Str(b.GetAttributeValue(L"z")));  // only runs after a space collapse
  // The double space and the \r\n with the spaces after it each become one space.
  EXPECT_EQ(L"text with runs", Str(b.GetValue()));
  EXPECT_EQ(3, b.GetAttributeCount());
}

TEST(XmlParser, OnlyTheFirst64AttributesAreVisible) {
  std::wstring text = L"<a";
  for (int i = 0; i < 70; ++i) {
    text += L" n" + std::to_wstring(i) + L"=\"v" + std::to_wstring(i) + L"\"";
  }
  text += L"/>";
  CXmlDocument doc(text.c_str());
  CXmlNode a = doc.GetRoot();
  ASSERT_TRUE(a.IsValid());
  // Seventy attributes are written but only 64 are kept; later ones are neither counted nor found
  // by name.
  EXPECT_EQ(64, a.GetAttributeCount());
  EXPECT_EQ(L"v63", Str(a.GetAttributeValue(L"n63")));
  EXPECT_EQ(L"", Str(a.GetAttributeValue(L"n64")));
  EXPECT_FALSE(a.HasAttribute(L"n69"));
}

TEST(XmlParser, DocumentsThatEndEarly) {
  // Documents that end inside the root or its child load, as do empty text, whitespace only and a
  // lone declaration. The two that end three levels deep fail.
  struct Case {
    const wchar_t* text;
    bool ok;
  } cases[] = {
      {L"<a>text", true},
      {L"<a x=\"1\">", true},
      {L"<a><b>inner", true},
      {L"<a><b><c/>", false},
      {L"<a><b><c>x", false},
      {L"", true},
      {L"  \r\n ", true},
      {L"<!DOCTYPE x><a/>", true},  // swallowed up to a "->" that never comes
      {L"<?xml version=\"1.0\"?>", true},
  };
  for (const Case& c : cases) {
    CXmlDocument doc;
    EXPECT_EQ(c.ok, doc.Load(c.text)) << c.text;
  }
  // The partial tree stays usable: the names, attributes and text read before the end can all be
  // queried.
  CXmlDocument doc(L"<Window size=\"1,2\"><Label>text");
  CXmlNode root = doc.GetRoot();
  EXPECT_EQ(L"Window", Str(root.GetName()));
  EXPECT_EQ(L"1,2", Str(root.GetAttributeValue(L"size")));
  EXPECT_EQ(L"Label", Str(root.GetChild().GetName()));
  EXPECT_EQ(L"text", Str(root.GetChild().GetValue()));

  // The name and text of the element the document ends in are terminated there.
  CXmlDocument open(L"<Root>text &amp; more");
  EXPECT_EQ(L"Root", Str(open.GetRoot().GetName()));
  EXPECT_EQ(L"text & more", Str(open.GetRoot().GetValue()));

  // The DOCTYPE takes in the rest of the text, so the document is valid but has no root.
  CXmlDocument swallowed(L"<!DOCTYPE x><a/>");
  EXPECT_TRUE(swallowed.IsValid());
  EXPECT_FALSE(swallowed.GetRoot().IsValid());
  // Comments before and after the root are skipped, including the tag inside the first one.
  CXmlDocument comment(L"<!-- <b/> --><a/><!-- tail -->");
  EXPECT_EQ(L"a", Str(comment.GetRoot().GetName()));
}

TEST(XmlParser, LoadBufferParsesAHandedOverTextInPlace) {
  const wchar_t text[] = L"<a x=\"1\"><b/></a>";
  // The buffer comes from malloc because the document takes it over and frees it.
  wchar_t* buffer = static_cast<wchar_t*>(malloc(sizeof(text)));
  memcpy(buffer, text, sizeof(text));
  CXmlDocument doc;
  ASSERT_TRUE(doc.LoadBuffer(buffer));
  EXPECT_EQ(L"1", Str(doc.GetRoot().GetAttributeValue(L"x")));
  EXPECT_EQ(buffer + 1, doc.GetRoot().GetName());  // no copy: names point into the buffer
  wchar_t* bad = static_cast<wchar_t*>(malloc(sizeof(text)));
  // Copies <a with its terminator, three characters, leaving the name open at the end of the text.
  memcpy(bad, L"<a", 3 * sizeof(wchar_t));
  EXPECT_FALSE(doc.LoadBuffer(bad));  // freed by the document
  // A null buffer fails and leaves the document without a tree.
  EXPECT_FALSE(doc.LoadBuffer(nullptr));
  EXPECT_FALSE(doc.IsValid());
}

TEST(XmlParser, ReloadReplacesTheDocumentAndFailureReleasesIt) {
  CXmlDocument doc(L"<first/>");
  EXPECT_EQ(L"first", Str(doc.GetRoot().GetName()));
  EXPECT_TRUE(doc.Load(L"<second><x/></second>"));
  EXPECT_EQ(L"second", Str(doc.GetRoot().GetName()));
  // The failed load releases the second tree as well instead of keeping it.
  EXPECT_FALSE(doc.Load(L"<third"));
  EXPECT_FALSE(doc.IsValid());
  EXPECT_FALSE(doc.GetRoot().IsValid());
  doc.Release();
  EXPECT_EQ(std::wstring(L"Error parsing element name"), Message(doc));  // survives Release
}
