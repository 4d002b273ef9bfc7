#pragma once

#include <windows.h>

namespace SkinUI {

class CControlUI;

// Ties one native window to one object and routes the window's messages to OnMessage. No
// virtual destructor: an object is destroyed through its concrete type, never while its
// window exists unless OnDestroyed has run.
class CWindowWnd {
public:
  CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  // ---- Virtual operations, in slot order ----
  virtual const wchar_t* ClassName() const = 0;
  // Non-null: the class is a superclass of that system class.
  virtual const wchar_t* BaseClassName() const;
  virtual UINT ClassStyle() const;
  virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // The last call for the window; the object may delete itself here.
  virtual void OnDestroyed(HWND window);
  virtual bool IsPassiveControl(CControlUI* control);

  HWND Handle() const { return m_hwnd; }
  bool RegisterOwnClass();
  bool RegisterDerivedClass();

  HWND CreateNative(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                    HMENU menu = nullptr);
  HWND CreateNative(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, const RECT& rect,
                    HMENU menu = nullptr);
  HWND CreateNative(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle);

  HWND AttachSubclass(HWND window);
  void DetachSubclass();

  void Show(bool show = true, bool takeFocus = true);
  UINT RunModal();
  UINT RunModal(bool show, bool takeFocus);
  void PostClose(UINT result = IDOK);
  void CenterOnOwner();
  // Loads the icon resource at the big and the small icon size and gives both to the window.
  // The icons are the object's: those they replace, and the last ones once the window is gone,
  // are destroyed.
  void SetWindowIcon(UINT iconId);
  LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool Post(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // -1 keeps the current value of that dimension.
  bool ResizeClientArea(int cx, int cy);

  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK StaticSubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
  ~CWindowWnd() {}

private:
  UINT RunModalLoop(int showCommand);
  // After the window is gone: the object's icons go too.
  void WindowGone(HWND window);

  HWND m_hwnd;
  WNDPROC m_prevProc;
  bool m_subclassed;
  UINT m_modalResult;
  HICON m_bigIcon;    // loaded by SetWindowIcon; destroyed by the object
  HICON m_smallIcon;
};

}  // namespace SkinUI
