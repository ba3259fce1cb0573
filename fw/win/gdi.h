// CFont and CBrush own one GDI object each and delete it with themselves.
#ifndef QX_FW_WIN_GDI_H_
#define QX_FW_WIN_GDI_H_

#include <windows.h>

class CGdiObject {
 public:
  CGdiObject() : m_hObject(nullptr) {}
  virtual ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL DeleteObject();
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();

  HGDIOBJ m_hObject;
};

class CFont : public CGdiObject {
 public:
  // CreateFontA's arguments; false when a font is already held.
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                  BYTE underline, BYTE strike_out, BYTE char_set, BYTE out_precision, BYTE clip_precision,
                  BYTE quality, BYTE pitch_and_family, const char* face);
  BOOL CreateFontIndirect(const LOGFONTA* font);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  BOOL CreateSolidBrush(COLORREF colour);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

#endif  // QX_FW_WIN_GDI_H_
