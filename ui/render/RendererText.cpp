/*
 * Draws text into a device context for the controls. Plain text has its language tokens expanded
 * and goes through GDI's DrawTextW in the given colour and host font. HTML-style text is handed
 * whole to a CHtmlTextLayout, which receives the link rectangle, target and count outputs.
 */
#include "ui/render/HtmlTextLayout.h"
#include "ui/render/RenderHost.h"
#include "ui/render/Renderer.h"

namespace SkinUI {

void CRenderer::DrawPlainText(HDC hdc, IRenderHostUI* host, RECT& rect, const wchar_t* text, DWORD color, int font,
                              UINT style) {
  if (hdc == nullptr || host == nullptr || text == nullptr) {
    return;
  }
  CUIString expanded(text);
  HostResources::Shared().ExpandLanguageTokens(expanded);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, ToColorRef(ReplaceBlack(color)));
  HGDIOBJ previous = SelectObject(hdc, host->FontInfo(font)->font);
  // DT_NOPREFIX is always added, so an ampersand is drawn as itself and never underlines the
  // following character.
  DrawTextW(hdc, expanded, -1, &rect, style | DT_NOPREFIX);
  // Putting the previous font back leaves the device context as the caller handed it over.
  SelectObject(hdc, previous);
}

void CRenderer::DrawHtmlText(HDC hdc, IRenderHostUI* host, RECT& rect, const wchar_t* text, DWORD color,
                             RECT* linkRects, CUIString* linkTargets, int& linkCount, int font, UINT style) {
  // An empty target rectangle returns before any layout is built, so linkCount keeps whatever the
  // caller put in it.
  if (hdc == nullptr || host == nullptr || text == nullptr || IsRectEmpty(&rect)) {
    return;
  }
  CHtmlTextLayout layout(hdc, host, rect, text, color, linkRects, linkTargets, linkCount, font, style);
  layout.Run();
}

}  // namespace SkinUI
