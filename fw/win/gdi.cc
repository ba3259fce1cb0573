/*
 * Keeps each wrapper to at most one GDI handle: the Create methods refuse while one is held, and
 * DeleteObject and Detach clear the slot, so the destructor's DeleteObject never deletes a handle
 * twice.
 */
#include "fw/win/gdi.h"

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  BOOL ok = ::DeleteObject(m_hObject);
  // The handle is cleared even when deletion fails, so a later call or the destructor returns
  // FALSE and does not try again.
  m_hObject = nullptr;
  return ok;
}

BOOL CGdiObject::Attach(HGDIOBJ object) {
  // A null handle from a failed creation makes this return FALSE, and that becomes the Create
  // method's result.
  if (m_hObject || !object) return FALSE;
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strike_out, BYTE char_set, BYTE out_precision, BYTE clip_precision,
                       BYTE quality, BYTE pitch_and_family, const char* face) {
  if (m_hObject) return FALSE;
  return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strike_out,
                              char_set, out_precision, clip_precision, quality, pitch_and_family, face));
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* font) {
  if (m_hObject) return FALSE;
  return Attach(::CreateFontIndirectA(font));
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
  if (m_hObject) return FALSE;
  return Attach(::CreateSolidBrush(colour));
}
