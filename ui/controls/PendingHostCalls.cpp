// Empty stand-ins for the paint host's run-time facets and the renderer's drawing, which are
// built on other branches; this file goes when they are merged.
#include "ui/controls/ControlUI.h"
#include "ui/core/PaintHost.h"
#include "ui/core/Renderer.h"

namespace SkinUI {

// Resets every field by assigning a value-initialised spec, so a later SetAttributeText starts
// from a blank spec.
void ImageDrawSpec::Clear() {
  *this = ImageDrawSpec();
}

void ImageDrawSpec::SetAttributeText(const wchar_t* text) {
  // Clearing first keeps values from an earlier text from surviving; only the raw attribute text
  // is stored here.
  Clear();
  attributeText = text;
}

// Always writes the neutral values (hue 180, saturation and lightness 100) and returns false, so
// callers see HSL as off.
bool CPaintHost::Hsl(short* hue, short* saturation, short* lightness) {
  *hue = 180;
  *saturation = 100;
  *lightness = 100;
  return false;
}

// A null control gives false; otherwise the subtree is attached to this host under `parent`, or
// under the control's own parent when `parent` is null. No names are registered here.
bool CPaintHost::InitTree(CControlUI* control, CControlUI* parent) {
  if (control == nullptr) {
    return false;
  }
  control->AttachHost(this, parent != nullptr ? parent : control->Parent(), true);
  return true;
}

// Each of these does nothing or answers false or null, so callers see no rename, focus,
// invalidation, notification or post-paint registration.
bool CPaintHost::RenameControl(CControlUI*, const wchar_t*) { return false; }
void CPaintHost::ForgetControl(CControlUI*) {}
void CPaintHost::Invalidate(RECT&) {}
void CPaintHost::NeedUpdate() {}
CControlUI* CPaintHost::FocusedControl() const { return nullptr; }
void CPaintHost::FocusControl(CControlUI*, bool) {}
void CPaintHost::Notify(CControlUI*, const wchar_t*, WPARAM, LPARAM, bool, bool) {}
void CPaintHost::SetUseVirtualWindow(bool) {}
void CPaintHost::RemoveLeaveListener(CControlUI*) {}
bool CPaintHost::AddPostPaint(CControlUI*) { return false; }
bool CPaintHost::RemovePostPaint(CControlUI*) { return false; }
// Deletes the control at once through DeleteSelf instead of queueing it; null is ignored.
void CPaintHost::ScheduleDelete(CControlUI* control) {
  if (control != nullptr) {
    control->DeleteSelf();
  }
}
CControlUI* CPaintHost::SubControlByName(CControlUI*, const wchar_t*) { return nullptr; }

// None of the renderer calls draws anything; DrawImageSpec reports failure with false.
bool CRenderer::DrawImageSpec(HDC, CPaintHost*, const RECT&, const RECT&, ImageDrawSpec&) { return false; }
void CRenderer::DrawColor(HDC, const RECT&, DWORD) {}
void CRenderer::DrawGradient(HDC, const RECT&, DWORD, DWORD, bool, int) {}
void CRenderer::DrawLine(HDC, const RECT&, int, DWORD, int) {}
void CRenderer::DrawRect(HDC, const RECT&, int, DWORD, int) {}
void CRenderer::DrawRoundRect(HDC, const RECT&, int, int, int, DWORD, int) {}

}  // namespace SkinUI
