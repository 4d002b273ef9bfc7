/*
 * Lays out, and optionally draws, text with single-letter tags written in angle brackets or
 * braces, such as {b}, {/b} or {a target}, inside a rectangle. Run prepares the DC, expands
 * language tokens and then loops: Item consumes one tag, character or run of text, and EndLine
 * handles each line end. When drawing, a line laid out with m_measuring set is replayed from the
 * m_lineStart snapshot to draw it, using the line height, alignment offset and link rectangles
 * found while measuring. The font, colour, paragraph and alignment stacks live in m_state, so the
 * snapshot restores them too. With DT_CALCRECT nothing is drawn, and the caller's rectangle is
 * shrunk to the text.
 */
#include "ui/render/HtmlTextLayout.h"

#include <stdlib.h>
#include <wchar.h>

#include "ui/render/ImageAttributeText.h"
#include "ui/render/ImageData.h"
#include "ui/render/RenderHost.h"
#include "ui/render/Renderer.h"

namespace SkinUI {

namespace {

// Vertical alignments kept on the alignment stack; bottom applies when the stack is empty.
const int kAlignTop = 0;
const int kAlignCenter = 4;
const int kAlignBottom = 8;

// Ids of the fonts that markup styles create, counting up for the whole process.
int g_nextMarkupFontId = 30000;

bool IsBlank(wchar_t ch) {
  return ch >= 1 && ch <= 32;
}

bool IsAsciiLetter(wchar_t ch) {
  return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
}

bool IsDigit(wchar_t ch) {
  return ch >= L'0' && ch <= L'9';
}

const wchar_t* SkipBlanks(const wchar_t* p) {
  while (IsBlank(*p)) {
    ++p;
  }
  return p;
}

// The end of the word starting at `p`: the next blank or the end of the text.
const wchar_t* WordEnd(const wchar_t* p) {
  while (*p != L'\0' && !IsBlank(*p)) {
    ++p;
  }
  return p;
}

bool IsOpenBracket(wchar_t ch) {
  return ch == L'<' || ch == L'{';
}

// A left angle bracket or brace, a slash, the letter r, a right angle bracket or brace.
bool IsRawEnd(const wchar_t* p) {
  return IsOpenBracket(p[0]) && p[1] == L'/' && p[2] == L'r' && (p[3] == L'>' || p[3] == L'}');
}

// Popping an empty stack is ignored, so a closing tag without an opening one does nothing.
template <typename T>
void PopBack(std::vector<T>& stack) {
  if (!stack.empty()) {
    stack.pop_back();
  }
}

}  // namespace

// Link slots exist only when both arrays are given and linkCount is positive. linkCount is a
// reference and receives the number of links filled at the end of Run.
CHtmlTextLayout::CHtmlTextLayout(HDC hdc, IRenderHostUI* host, RECT& rect, const wchar_t* text, DWORD color,
                                 RECT* linkRects, CUIString* linkTargets, int& linkCount, int font, UINT style)
    : m_dc(hdc),
      m_host(host),
      m_callerRect(rect),
      m_rect(rect),
      m_sourceText(text),
      m_text(text),
      m_baseColor(color),
      m_links(linkRects),
      m_targets(linkTargets),
      m_linkCapacity(linkRects != nullptr && linkTargets != nullptr && linkCount > 0 ? linkCount : 0),
      m_linkCount(linkCount),
      m_fontId(font),
      m_style(style),
      m_draw((style & DT_CALCRECT) == 0) {}

CHtmlTextLayout::~CHtmlTextLayout() {
  if (m_savedClip != nullptr) {
    DeleteObject(m_savedClip);
  }
}

void CHtmlTextLayout::Run() {
  // Preparation.
  if (m_draw) {
    // The current clip is saved (GetClipRgn returns 1 only when one exists) so that the end of Run
    // can restore it or remove clipping. Drawing is then clipped to the rectangle.
    m_savedClip = CreateRectRgn(0, 0, 0, 0);
    m_hadClip = m_savedClip != nullptr && GetClipRgn(m_dc, m_savedClip) == 1;
    IntersectClipRect(m_dc, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
  }
  // Texts without a percent sign hold no language token and are read where they are.
  if (wcschr(m_sourceText, L'%') != nullptr) {
    m_expanded = m_sourceText;
    HostResources::Shared().ExpandLanguageTokens(m_expanded);
    m_text = m_expanded.GetData();
  }
  if (m_draw && (m_style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM)) != 0) {
    AlignToText();
  }
  m_baseFont = m_host->FontInfo(m_fontId);
  // The font selected before is kept and selected back when Run finishes.
  m_previousFont = SelectObject(m_dc, m_baseFont->font);
  SetBkMode(m_dc, TRANSPARENT);
  ApplyColor();
  // Selected text is drawn in OPAQUE mode, which fills the background colour set here.
  SetBkColor(m_dc, CRenderer::ToColorRef(CRenderer::ReplaceBlack(m_host->DefaultSelectedColor())));
  FindHoverLink();

  m_state.p = m_text;
  m_pen.x = m_rect.left;
  m_pen.y = m_rect.top;
  m_linkStart = m_pen;
  // The first line starts at the height of the base font, with no paragraph spacing while that
  // stack is empty.
  m_lineHeight = FontLineHeight();
  m_widest = m_rect.left;
  m_minBottom = m_rect.top;
  m_lastLineBottom = m_rect.top;
  m_lineStart = m_state;

  // Layout loop: one item per step, line ends in between.
  for (;;) {
    const wchar_t ch = *m_state.p;
    // A line ends at the end of the text, at a newline, when a tag or an overflow has asked for it
    // through m_lineEnd, or when the pen has reached the right edge.
    if (ch == L'\0' || ch == L'\n' || m_lineEnd || m_pen.x >= m_rect.right) {
      if (!EndLine()) {
        break;
      }
      continue;
    }
    Item();
    if (m_pen.x > m_widest) {
      m_widest = m_pen.x;
    }
  }

  // Results.
  if (!m_draw) {
    // The height covers both the last line and the lowest inline image; the width can only shrink,
    // to the rightmost pen position reached.
    m_callerRect.bottom = m_lastLineBottom > m_minBottom ? m_lastLineBottom : m_minBottom;
    if (m_widest < m_callerRect.right) {
      m_callerRect.right = m_widest;
    }
  }
  // linkIndex keeps counting past the slots, so the count reported is clamped: with 4 slots and 6
  // links seen, the caller gets 4.
  const int filled = m_state.linkIndex < m_linkCapacity ? m_state.linkIndex : m_linkCapacity;
  m_linkCount = filled;
  SelectObject(m_dc, m_previousFont);
  if (m_draw) {
    SelectClipRgn(m_dc, m_hadClip ? m_savedClip : nullptr);
  }
}

// Moves the rectangle onto the text, measured by a run in calculate mode.
void CHtmlTextLayout::AlignToText() {
  const bool singleLine = (m_style & DT_SINGLELINE) != 0;
  const int width = m_rect.right - m_rect.left;
  const int height = m_rect.bottom - m_rect.top;
  // A single line is measured in a very wide box so that it does not wrap; multi-line text is
  // measured at the rectangle's own size so that it wraps the same way.
  RECT measured = {0, 0, singleLine ? 9999 : width, singleLine ? 100 : height};
  int noLinks = 0;
  // This measuring run has no link arrays, so its link capacity is 0 and the caller's rectangles
  // are left alone.
  CRenderer::DrawHtmlText(m_dc, m_host, measured, m_sourceText, m_baseColor, nullptr, nullptr, noLinks, m_fontId,
                          m_style | DT_CALCRECT);
  const int textWidth = measured.right - measured.left;
  const int textHeight = measured.bottom - measured.top;
  // Only single-line text is moved sideways here; each line of multi-line text is aligned by
  // m_offset in EndLine. Example: left 100, width 200 and text width 60 centre to 170..230.
  if (singleLine) {
    if ((m_style & DT_CENTER) != 0) {
      m_rect.left = m_rect.left + width / 2 - textWidth / 2;
      m_rect.right = m_rect.left + textWidth;
    } else if ((m_style & DT_RIGHT) != 0) {
      m_rect.left = m_rect.right - textWidth;
    }
  }
  if ((m_style & DT_VCENTER) != 0) {
    m_rect.top = m_rect.top + height / 2 - textHeight / 2;
    m_rect.bottom = m_rect.top + textHeight;
  } else if ((m_style & DT_BOTTOM) != 0) {
    m_rect.top = m_rect.bottom - textHeight;
  }
}

// The link under the mouse, by the rectangles the caller kept from the previous paint.
void CHtmlTextLayout::FindHoverLink() {
  const POINT mouse = m_host->MousePosition();
  // The caller's arrays still hold the rectangles and targets from the previous paint, so the
  // hover target is found before this paint overwrites them.
  for (int i = 0; i < m_linkCapacity; ++i) {
    if (PtInRect(&m_links[i], mouse)) {
      m_hoverLink = m_targets[i];
      m_hasHoverLink = true;
      return;
    }
  }
}

// Ends the current pass of a line. False when the layout is complete.
bool CHtmlTextLayout::EndLine() {
  if (*m_state.p == L'\n') {
    ++m_state.p;
  }
  m_lineEnd = false;
  if (m_measuring) {
    // A link still open continues on the next line under the same target.
    if (m_state.inLink) {
      RecordLink(m_pen.x < m_rect.right ? m_pen.x : m_rect.right);
      const int index = m_state.linkIndex;
      if (index + 1 < m_linkCapacity) {
        m_targets[index + 1] = m_targets[index];
      }
      ++m_state.linkIndex;
    }
    const int firstLink = m_lineStart.linkIndex;
    const int endLink = m_state.linkIndex < m_linkCapacity ? m_state.linkIndex : m_linkCapacity;
    // The line may have grown after these rectangles were recorded, so every link on the line gets
    // its bottom at the final line height.
    for (int i = firstLink; i < endLink; ++i) {
      m_links[i].bottom = m_pen.y + m_lineHeight;
    }
    if (m_draw) {
      // Back to the line start for the drawing pass.
      const int lineWidth = m_pen.x - m_rect.left;
      m_measuredLineHeight = m_lineHeight;
      // Rewinds the text position and the style stacks to the line start. The DC's font, colour
      // and background mode are not part of m_state, so they are set again from the restored
      // stacks.
      m_state = m_lineStart;
      m_pen.x = m_rect.left;
      m_linkStart = m_pen;
      SelectObject(m_dc, CurrentFont()->font);
      ApplyColor();
      SetBkMode(m_dc, m_state.selected ? OPAQUE : TRANSPARENT);
      m_offset = 0;
      if ((m_style & DT_SINGLELINE) == 0) {
        const int width = m_rect.right - m_rect.left;
        if ((m_style & DT_CENTER) != 0) {
          m_offset = (width - lineWidth) / 2;
        } else if ((m_style & DT_RIGHT) != 0) {
          m_offset = width - lineWidth;
        }
      }
      // Link rectangles are where the line is drawn.
      for (int i = firstLink; i < endLink; ++i) {
        // The rectangles were measured without the offset; they are shifted to where the line will
        // be drawn.
        OffsetRect(&m_links[i], m_offset, 0);
      }
      m_measuring = false;
      return true;
    }
  } else if (m_state.inLink) {
    // The drawing pass advances the index of an open link as the measuring pass did, so that both
    // passes use the same link indexes on the next line.
    ++m_state.linkIndex;
  }

  // In a drawing pass the line advances by the height found while measuring, since the replay
  // starts again from the height at the line start.
  const int height = m_draw ? m_measuredLineHeight : m_lineHeight;
  m_lastLineBottom = m_pen.y + height;
  if ((m_style & DT_SINGLELINE) != 0) {
    return false;
  }
  m_pen.x = m_rect.left;
  m_pen.y += height;
  // Drawing stops once the next line would start below the rectangle; calculation goes on to the
  // end of the text.
  if (m_draw && m_pen.y > m_rect.bottom) {
    return false;
  }
  m_linkStart = m_pen;
  m_lineHeight = FontLineHeight();
  // The layout ends at the end of the text, or when the rectangle has no width.
  if (m_pen.x >= m_rect.right || *m_state.p == L'\0') {
    return false;
  }
  m_measuring = true;
  m_offset = 0;
  // Snapshot of the position and stacks at the start of the new line, which a drawing pass
  // replays.
  m_lineStart = m_state;
  return true;
}

void CHtmlTextLayout::Item() {
  const wchar_t* p = m_state.p;
  if (!m_state.raw) {
    if (IsOpenBracket(p[0])) {
      // An opening tag is a bracket, a lowercase letter and then a space or a closing bracket, so
      // "{b}" and "<a x>" are tags while "{bold}" is read as text. In raw mode brackets are plain
      // text.
      if (p[1] >= L'a' && p[1] <= L'z' && (p[2] == L' ' || p[2] == L'>' || p[2] == L'}')) {
        OpenTag(p[1], p + 2);
        return;
      }
      if (p[1] == L'/' && IsAsciiLetter(p[2])) {
        CloseTag(p[2], p + 3);
        return;
      }
      // <{> and <}> draw a brace, {<} and {>} an angle bracket.
      const bool brace = p[1] == L'{' || p[1] == L'}';
      const bool angle = p[1] == L'<' || p[1] == L'>';
      // Only the mixed forms escape a bracket, as in "<{>"; "{{}" is not an escape.
      if ((p[0] == L'<' && brace && p[2] == L'>') || (p[0] == L'{' && angle && p[2] == L'}')) {
        m_state.p += 3;
        Character(p[1]);
        return;
      }
    }
    // A space that begins an item is measured and drawn on its own; spaces inside a run stay part
    // of the run.
    if (p[0] == L' ') {
      ++m_state.p;
      Character(L' ');
      return;
    }
  }
  TextRun();
}

// Where the tag that `arguments` belongs to ends: at its right angle bracket or brace, or at
// the end of the text.
const wchar_t* CHtmlTextLayout::TagEnd(const wchar_t* arguments) {
  const wchar_t* end = arguments;
  // Either closing bracket ends a tag, whichever bracket opened it.
  while (*end != L'\0' && *end != L'>' && *end != L'}') {
    ++end;
  }
  return end;
}

void CHtmlTextLayout::OpenTag(wchar_t letter, const wchar_t* arguments) {
  const wchar_t* end = TagEnd(arguments);
  const wchar_t* tagStart = m_state.p;
  // A tag with no closing bracket ends at the end of the text.
  const wchar_t* next = *end != L'\0' ? end + 1 : end;
  const wchar_t* start = SkipBlanks(arguments);
  // Arguments lose their leading blanks: "{f Arial 12}" gives "Arial 12".
  const CUIString args(start, start < end ? static_cast<int>(end - start) : 0);
  m_state.p = next;

  switch (letter) {
    case L'a':
      OpenLink(args);
      break;
    case L'b':
      PushStyled(true, false, false);
      break;
    case L'c': {
      const wchar_t* hex = args.GetData();
      if (*hex == L'#') {
        ++hex;
      }
      // Read as a signed 32-bit number: values from 80000000 up saturate to 7FFFFFFF.
      PushColor(static_cast<DWORD>(static_cast<LONG>(wcstol(hex, nullptr, 16))));
      break;
    }
    case L'f':
      OpenFont(args);
      break;
    case L'i':
      if (!args.IsEmpty()) {
        // The tag start is passed so that an image that does not fit can be read again on the next
        // line; "{i}" without arguments means italics.
        Image(args, tagStart, next);
      } else {
        PushStyled(false, false, true);
      }
      break;
    case L'n':
      m_lineEnd = true;
      break;
    case L'p':
      // Sizes in the markup are layout units, like every other.
      OpenParagraph(IsDigit(args[0]) ? ScaleToDpi(static_cast<int>(wcstol(args.GetData(), nullptr, 10)), m_host->Dpi())
                                     : 0);
      break;
    case L'r':
      m_state.raw = true;
      break;
    case L's':
      ToggleSelected();
      break;
    case L'u':
      PushStyled(false, true, false);
      break;
    case L'v':
      // Any word other than center or top, compared case-insensitively, means bottom.
      m_state.alignments.push_back(_wcsicmp(args, L"center") == 0 ? kAlignCenter
                                   : _wcsicmp(args, L"top") == 0  ? kAlignTop
                                                                  : kAlignBottom);
      break;
    case L'x':
      m_pen.x += ScaleToDpi(static_cast<int>(wcstol(args.GetData(), nullptr, 10)), m_host->Dpi());
      break;
    case L'y':
      // Unlike RaiseLineHeight, this sets the height outright and can lower it.
      m_lineHeight = ScaleToDpi(static_cast<int>(wcstol(args.GetData(), nullptr, 10)), m_host->Dpi());
      break;
    default:
      break;
  }
}

// {a target}: link colour (hover colour when the mouse is over this target), underlined.
void CHtmlTextLayout::OpenLink(const CUIString& target) {
  // The target is written only while measuring; the drawing pass replays the same tag and keeps
  // it.
  if (m_measuring && m_state.linkIndex < m_linkCapacity) {
    m_targets[m_state.linkIndex] = target;
  }
  const bool hover = m_hasHoverLink && m_hoverLink == target.GetData();
  PushColor(hover ? m_host->DefaultLinkHoverColor() : m_host->DefaultLinkColor());
  PushStyled(false, true, false);
  m_linkStart = m_pen;
  m_state.inLink = true;
}

// {f id} or {f face [size] [bold] [underline] [italic] [strikeout]}.
void CHtmlTextLayout::OpenFont(const CUIString& args) {
  if (IsDigit(args[0])) {
    // A leading digit makes the argument a registered font id.
    PushFont(m_host->FontInfo(static_cast<int>(wcstol(args.GetData(), nullptr, 10))));
    return;
  }
  const wchar_t* p = args.GetData();
  const wchar_t* faceEnd = WordEnd(p);
  const CUIString face(p, static_cast<int>(faceEnd - p));
  p = SkipBlanks(faceEnd);
  // The size defaults to 10. Example: "Arial 12 Bold italic" gives face Arial, size 12 and the
  // lower-cased words " bold italic", which set bold and italic.
  int size = 10;
  if (IsDigit(*p)) {
    wchar_t* after = nullptr;
    size = static_cast<int>(wcstol(p, &after, 10));
    p = after;
  }
  CUIString words(p);
  words.MakeLower();
  PushFont(FontByDescription(face, size, words.Find(L"bold") >= 0, words.Find(L"underline") >= 0,
                             words.Find(L"italic") >= 0, words.Find(L"strikeout") >= 0));
}

// {p [spacing]}: a new line unless at the left edge, and extra spacing until {/p}.
void CHtmlTextLayout::OpenParagraph(int spacing) {
  if (m_pen.x > m_rect.left) {
    m_lineEnd = true;
  }
  // The spacing is pushed before the height is raised, so the raised height already includes it.
  m_state.paragraphs.push_back(spacing);
  RaiseLineHeight(FontLineHeight());
}

void CHtmlTextLayout::PushStyled(bool bold, bool underline, bool italic) {
  const FontData* font = CurrentFont();
  // No font is pushed when the current font already has every requested style.
  if ((!bold || font->bold) && (!underline || font->underline) && (!italic || font->italic)) {
    return;
  }
  PushFont(Variant(font->bold || bold, font->underline || underline, font->italic || italic));
}

void CHtmlTextLayout::CloseTag(wchar_t letter, const wchar_t* arguments) {
  const wchar_t* end = TagEnd(arguments);
  m_state.p = *end != L'\0' ? end + 1 : end;

  switch (letter) {
    case L'a':
      if (m_state.inLink) {
        // The rectangle is recorded only while measuring, but the index advances in both passes so
        // that they stay in step.
        if (m_measuring) {
          RecordLink(m_pen.x < m_rect.right ? m_pen.x : m_rect.right);
        }
        ++m_state.linkIndex;
        m_state.inLink = false;
      }
      PopColor();
      PopFont();
      break;
    case L'b':
    case L'f':
    case L'i':
    case L'u':
      PopFont();
      break;
    case L'c':
      PopColor();
      break;
    // Closing a paragraph ends the line unless the pen is at the left edge, and drops its spacing.
    case L'p':
      if (m_pen.x > m_rect.left) {
        m_lineEnd = true;
      }
      PopBack(m_state.paragraphs);
      RaiseLineHeight(FontLineHeight());
      break;
    case L's':
      ToggleSelected();
      break;
    case L'v':
      PopBack(m_state.alignments);
      break;
    default:
      break;
  }
}

// Both the opening and the closing tag of a selection switch it.
void CHtmlTextLayout::ToggleSelected() {
  m_state.selected = !m_state.selected;
  if (DrawingPass()) {
    SetBkMode(m_dc, m_state.selected ? OPAQUE : TRANSPARENT);
  }
}

// {i name [frames [frame]]} or {i file='name' ...}: one frame of an image, inline.
void CHtmlTextLayout::Image(const CUIString& arguments, const wchar_t* tagStart, const wchar_t* next) {
  CUIString name;
  CUIString type;
  bool typed = false;
  int frames = 1;
  int frame = 0;
  // The quoted form is read by ParseImageAttributes and keeps one frame; the short form "name
  // [frames [frame]]" picks a frame.
  if (arguments.Find(L"file='") >= 0 || arguments.Find(L"res='") >= 0) {
    ImageLoadInfo load;
    ParseImageAttributes(arguments, load, nullptr);
    name = load.name;
    type = load.type;
    typed = load.typed;
  } else {
    const wchar_t* p = arguments.GetData();
    const wchar_t* nameEnd = WordEnd(p);
    name = CUIString(p, static_cast<int>(nameEnd - p));
    p = SkipBlanks(nameEnd);
    if (IsDigit(*p)) {
      wchar_t* after = nullptr;
      frames = static_cast<int>(wcstol(p, &after, 10));
      if (frames < 1) {
        frames = 1;
      }
      p = SkipBlanks(after);
      if (IsDigit(*p)) {
        frame = static_cast<int>(wcstol(p, nullptr, 10));
      }
    }
    // A frame count below 1 becomes 1, and a frame outside 0 to frames-1 becomes 0.
    if (frame < 0 || frame >= frames) {
      frame = 0;
    }
  }
  ImageData* loaded = m_host->FindImageOrLoad(name, typed ? type.GetData() : nullptr, 0, false);
  if (loaded == nullptr) {
    return;
  }
  const ImageData* image = m_host->ImageAtDpi(name, loaded);
  // Frames sit side by side: a 64-pixel image in 4 frames gives width 16, and frame 2 is source x
  // 32 to 48.
  const int width = image->width / frames;
  // An image at the left edge is placed even when it is too wide, so the line break cannot repeat
  // forever; single-line text never wraps.
  const bool fits = m_pen.x + width <= m_rect.right || m_pen.x <= m_rect.left || (m_style & DT_SINGLELINE) != 0;
  if (!fits) {
    // Read again at the start of the next line.
    m_state.p = tagStart;
    m_lineEnd = true;
    return;
  }
  m_state.p = next;
  if (DrawingPass()) {
    const int alignment = m_state.alignments.empty() ? kAlignBottom : m_state.alignments.back();
    // Bottom alignment puts the image's bottom at the measured line bottom; centre splits the free
    // space evenly.
    LONG top = m_pen.y + m_measuredLineHeight - image->height;
    if (alignment == kAlignCenter) {
      top = m_pen.y + (m_measuredLineHeight - image->height) / 2;
    } else if (alignment == kAlignTop) {
      top = m_pen.y;
    }
    const RECT box = {m_pen.x + m_offset, top, m_pen.x + m_offset + width, top + image->height};
    const RECT source = {width * frame, 0, width * (frame + 1), image->height};
    const RECT corners = {0, 0, 0, 0};
    CRenderer::DrawImage(m_dc, image->bitmap, box, box, source, corners, image->hasAlpha, 255);
  }
  RaiseLineHeight(image->height);
  m_pen.x += width;
  // m_minBottom lets the calculated height cover an image taller than its line.
  if (m_pen.y + image->height > m_minBottom) {
    m_minBottom = m_pen.y + image->height;
  }
}

// A space or an escaped bracket: one character, measured and drawn.
void CHtmlTextLayout::Character(wchar_t ch) {
  SIZE size = {0, 0};
  // The character is measured in both passes so that the pen advances the same way; it is drawn
  // only in the drawing pass.
  GetTextExtentPoint32W(m_dc, &ch, 1, &size);
  if (DrawingPass()) {
    TextOutW(m_dc, m_pen.x + m_offset, TextTop(), &ch, 1);
  }
  m_pen.x += size.cx;
}

void CHtmlTextLayout::TextRun() {
  const wchar_t* start = m_state.p;
  const int available = m_rect.right - m_pen.x;
  const int maxCharWidth = CurrentFont()->textMetrics.tmMaxCharWidth;
  // The width is estimated at the widest character per character past the part measured last,
  // and measured exactly only when the estimate reaches the edge.
  int knownWidth = 0;
  int knownCount = 0;
  int count = 0;
  bool overflow = false;
  bool rawEnd = false;
  for (;;) {
    // A run stops at the end of the text, at a newline, at the raw closer in raw mode, or at a
    // later bracket. A bracket as the first character is taken as text, because Item found no tag
    // there.
    const wchar_t ch = start[count];
    if (ch == L'\0' || ch == L'\n') {
      break;
    }
    if (m_state.raw) {
      if (IsRawEnd(start + count)) {
        rawEnd = true;
        break;
      }
    } else if (count > 0 && IsOpenBracket(ch)) {
      break;
    }
    ++count;
    // The text is measured only when the estimate reaches the space. Example: with 100 available
    // and a widest character of 10, the first measure is at 10 characters; if those measure 62,
    // the next is at 14, where 62 + 4 × 10 reaches 100.
    if (knownWidth + (count - knownCount) * maxCharWidth >= available) {
      SIZE size = {0, 0};
      GetTextExtentPoint32W(m_dc, start, count, &size);
      knownWidth = size.cx;
      knownCount = count;
      if (size.cx > available) {
        overflow = true;
        break;
      }
    }
  }

  int consumed = count;
  bool ellipsis = false;
  if (overflow) {
    // The character that crossed the edge is dropped, unless it is the only one, which is still
    // taken so that the layout advances.
    if (count > 1) {
      --count;
    }
    // With word breaks the run is cut after its last character that is not an ASCII letter: "hello
    // wor" keeps "hello ". Without one it is left as cut.
    if ((m_style & DT_WORDBREAK) != 0) {
      for (int i = count - 1; i >= 0; --i) {
        if (!IsAsciiLetter(start[i])) {
          count = i + 1;
          break;
        }
      }
    }
    // The consumed count is fixed before the ellipsis trims two more characters, so the trimmed
    // characters are skipped, not read again.
    consumed = count;
    if ((m_style & DT_END_ELLIPSIS) != 0) {
      count = count > 2 ? count - 2 : 0;
      ellipsis = true;
    }
    m_lineEnd = true;
    // On overflow the raw closer is not consumed here; the run is read again from the next line.
    rawEnd = false;
  }
  m_state.p = start + consumed;
  if (rawEnd) {
    // Steps over the four characters of the raw closer and leaves raw mode.
    m_state.p += 4;
    m_state.raw = false;
  }

  SIZE size = {0, 0};
  if (count > 0) {
    GetTextExtentPoint32W(m_dc, start, count, &size);
  }
  if (DrawingPass()) {
    const int top = TextTop();
    if (count > 0) {
      TextOutW(m_dc, m_pen.x + m_offset, top, start, count);
    }
    if (ellipsis) {
      TextOutW(m_dc, m_pen.x + m_offset + size.cx, top, L"...", 3);
    }
  }
  // An ellipsis fills the line, so the pen jumps to the right edge.
  m_pen.x = ellipsis ? m_rect.right : m_pen.x + size.cx;
}

FontData* CHtmlTextLayout::CurrentFont() const {
  return m_state.fonts.empty() ? m_baseFont : m_state.fonts.back();
}

DWORD CHtmlTextLayout::CurrentColor() const {
  return m_state.colors.empty() ? m_baseColor : m_state.colors.back();
}

int CHtmlTextLayout::ParagraphSpacing() const {
  return m_state.paragraphs.empty() ? 0 : m_state.paragraphs.back();
}

int CHtmlTextLayout::FontLineHeight() const {
  const TEXTMETRICW& metrics = CurrentFont()->textMetrics;
  // The line height of a font is its cell height plus external leading plus the spacing of the
  // innermost open paragraph.
  return metrics.tmHeight + metrics.tmExternalLeading + ParagraphSpacing();
}

// Top of a piece of text in a drawing pass, by the vertical alignment on top of its stack.
int CHtmlTextLayout::TextTop() const {
  const TEXTMETRICW& metrics = CurrentFont()->textMetrics;
  // Free space is the measured line height beyond the current font's height. Example: a line of 30
  // and a font of 20 put the text 5 down when centred and 10 down at the bottom.
  const int free = m_measuredLineHeight - metrics.tmHeight - metrics.tmExternalLeading;
  const int alignment = m_state.alignments.empty() ? kAlignBottom : m_state.alignments.back();
  if (alignment == kAlignTop) {
    return m_pen.y;
  }
  return alignment == kAlignCenter ? m_pen.y + free / 2 : m_pen.y + free;
}

void CHtmlTextLayout::RaiseLineHeight(int height) {
  if (height > m_lineHeight) {
    m_lineHeight = height;
  }
}

void CHtmlTextLayout::ApplyColor() {
  SetTextColor(m_dc, CRenderer::ToColorRef(CRenderer::ReplaceBlack(CurrentColor())));
}

void CHtmlTextLayout::PushColor(DWORD color) {
  m_state.colors.push_back(color);
  ApplyColor();
}

void CHtmlTextLayout::PopColor() {
  PopBack(m_state.colors);
  ApplyColor();
}

void CHtmlTextLayout::PushFont(FontData* font) {
  if (font == nullptr) {
    return;
  }
  FontData* previous = CurrentFont();
  m_state.fonts.push_back(font);
  FontChanged(previous);
}

void CHtmlTextLayout::PopFont() {
  if (m_state.fonts.empty()) {
    return;
  }
  FontData* previous = CurrentFont();
  m_state.fonts.pop_back();
  FontChanged(previous);
}

void CHtmlTextLayout::FontChanged(FontData* previous) {
  FontData* current = CurrentFont();
  // Leaving italics: make room for the slant of the last italic character.
  if (previous->italic && !current->italic) {
    ABC space = {0, 0, 0};
    if (GetCharABCWidthsW(m_dc, L' ', L' ', &space)) {
      // Moves the pen by half the C width of a space in the font being left.
      m_pen.x += space.abcC / 2;
    }
  }
  SelectObject(m_dc, current->font);
  RaiseLineHeight(FontLineHeight());
}

FontData* CHtmlTextLayout::Variant(bool bold, bool underline, bool italic) {
  const FontData* font = CurrentFont();
  // The variant keeps the current face, size and strikeout and takes the requested bold, underline
  // and italic.
  return FontByDescription(font->faceName, font->size, bold, underline, italic, font->strikeout);
}

// The host's font of this description, registered under a new id when it has none yet, so
// that repeated paints create no new fonts.
FontData* CHtmlTextLayout::FontByDescription(const CUIString& face, int size, bool bold, bool underline,
                                             bool italic, bool strikeout) {
  HFONT font = m_host->FindFont(face, size, bold, underline, italic, strikeout);
  if (font == nullptr) {
    // Fonts created from markup take ids from 30000 upward, shared by every layout in the process.
    font = m_host->AddFont(g_nextMarkupFontId++, face, size, bold, underline, italic, strikeout, false);
  }
  if (font == nullptr) {
    return nullptr;
  }
  FontData* record = m_host->FontInfo(font);
  // The record is returned only when FontInfo maps the handle back to it; otherwise null is
  // returned, which PushFont ignores.
  return record->font == font ? record : nullptr;
}

void CHtmlTextLayout::RecordLink(LONG right) {
  const int index = m_state.linkIndex;
  // Links beyond the caller's slots are counted but not stored.
  if (index >= m_linkCapacity) {
    return;
  }
  const TEXTMETRICW& metrics = CurrentFont()->textMetrics;
  // The rectangle spans from where the link started to `right`, one font height tall on the pen's
  // line; EndLine later extends its bottom to the whole line.
  const RECT link = {m_linkStart.x, m_linkStart.y, right, m_pen.y + metrics.tmHeight + metrics.tmExternalLeading};
  m_links[index] = link;
}

}  // namespace SkinUI
