#pragma once

#include <windows.h>

#include <vector>

#include "ui/base/UIString.h"
#include "ui/render/HostResources.h"

namespace SkinUI {

class IRenderHostUI;

// One run of CRenderer::DrawHtmlText: lays a marked-up text out line by line and, unless in
// calculate mode, draws it. In drawing mode every line is laid out twice from the same start
// state: a measuring pass finds its width, height and end, a drawing pass draws it.
class CHtmlTextLayout {
public:
  // `rect` is read, and written in calculate mode; the link arrays have room for `linkCount`
  // entries, and `linkCount` receives the number filled. Nothing is kept beyond Run().
  CHtmlTextLayout(HDC hdc, IRenderHostUI* host, RECT& rect, const wchar_t* text, DWORD color, RECT* linkRects,
                  CUIString* linkTargets, int& linkCount, int font, UINT style);
  CHtmlTextLayout(const CHtmlTextLayout&) = delete;
  CHtmlTextLayout& operator=(const CHtmlTextLayout&) = delete;
  ~CHtmlTextLayout();

  void Run();

private:
  // What a drawing pass restores from the start of its line.
  struct MarkupState {
    const wchar_t* p = nullptr;
    std::vector<FontData*> fonts;
    std::vector<DWORD> colors;
    std::vector<int> paragraphs;
    std::vector<int> alignments;
    bool raw = false;
    bool selected = false;
    bool inLink = false;
    int linkIndex = 0;
  };

  void AlignToText();
  void FindHoverLink();
  bool EndLine();
  void Item();
  static const wchar_t* TagEnd(const wchar_t* arguments);
  void OpenTag(wchar_t letter, const wchar_t* arguments);
  void OpenLink(const CUIString& target);
  void OpenFont(const CUIString& args);
  void OpenParagraph(int spacing);
  // Pushes the current font with the given styles added, unless it has them already.
  void PushStyled(bool bold, bool underline, bool italic);
  void CloseTag(wchar_t letter, const wchar_t* arguments);
  void ToggleSelected();
  void Image(const CUIString& arguments, const wchar_t* tagStart, const wchar_t* next);
  void Character(wchar_t ch);
  void TextRun();

  bool DrawingPass() const { return m_draw && !m_measuring; }
  FontData* CurrentFont() const;
  DWORD CurrentColor() const;
  int ParagraphSpacing() const;
  int FontLineHeight() const;
  int TextTop() const;
  void RaiseLineHeight(int height);
  void ApplyColor();
  void PushColor(DWORD color);
  void PopColor();
  void PushFont(FontData* font);
  void PopFont();
  void FontChanged(FontData* previous);
  FontData* Variant(bool bold, bool underline, bool italic);
  FontData* FontByDescription(const CUIString& face, int size, bool bold, bool underline, bool italic,
                              bool strikeout);
  void RecordLink(LONG right);
  int LinkSlots() const { return m_linkCapacity; }

  HDC m_dc;
  IRenderHostUI* m_host;
  RECT& m_callerRect;
  RECT m_rect;
  const wchar_t* m_sourceText;
  CUIString m_expanded;
  const wchar_t* m_text;
  DWORD m_baseColor;
  RECT* m_links;
  CUIString* m_targets;
  int m_linkCapacity;
  int& m_linkCount;
  int m_fontId;
  UINT m_style;
  bool m_draw;

  FontData* m_baseFont = nullptr;
  HGDIOBJ m_previousFont = nullptr;
  HRGN m_savedClip = nullptr;
  bool m_hadClip = false;
  CUIString m_hoverLink;
  bool m_hasHoverLink = false;

  MarkupState m_state;
  MarkupState m_lineStart;
  bool m_measuring = true;
  bool m_lineEnd = false;
  POINT m_pen = {0, 0};
  POINT m_linkStart = {0, 0};
  int m_lineHeight = 0;
  int m_measuredLineHeight = 0;
  int m_offset = 0;  // horizontal alignment of the line being drawn
  LONG m_widest = 0;
  LONG m_minBottom = 0;
  LONG m_lastLineBottom = 0;
};

}  // namespace SkinUI
