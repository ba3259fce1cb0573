#include "ui/win/gdi_markup_canvas.h"

#include <cstring>
#include <vector>

GdiMarkupCanvas::GdiMarkupCanvas(HDC dc, const LOGFONTA& base, CFont* font) : m_dc(dc), m_base(base), m_font(font) {}

MarkupFont GdiMarkupCanvas::DescriptionOf(const LOGFONTA& font) {
  MarkupFont description;
  description.height = font.lfHeight;
  description.weight = font.lfWeight;
  description.italic = font.lfItalic;
  description.underline = font.lfUnderline;
  description.strikeOut = font.lfStrikeOut;
  description.face.assign(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
  return description;
}

MarkupFontMetrics GdiMarkupCanvas::SelectRunFont(const MarkupFont& font, ColorRef text, ColorRef background) {
  LOGFONTA run = m_base;
  run.lfHeight = font.height;
  run.lfWeight = font.weight;
  run.lfItalic = font.italic;
  run.lfUnderline = font.underline;
  run.lfStrikeOut = font.strikeOut;
  std::memset(run.lfFaceName, 0, sizeof run.lfFaceName);
  std::memcpy(run.lfFaceName, font.face.data(), font.face.size() < LF_FACESIZE ? font.face.size() : LF_FACESIZE - 1);
  HFONT made = CreateFontIndirectA(&run);
  if (made) {
    // The old font leaves the device context before it is deleted.
    SelectObject(m_dc, made);
    m_font->DeleteObject();
    m_font->Attach(made);
  }
  SetTextColor(m_dc, text);
  SetBkColor(m_dc, background);
  SetBkMode(m_dc, OPAQUE);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(m_dc, &metrics);
  MarkupFontMetrics out;
  out.height = metrics.tmHeight;
  out.ascent = metrics.tmAscent;
  return out;
}

int GdiMarkupCanvas::TextWidth(std::string_view text) {
  SIZE size = {};
  GetTextExtentPoint32A(m_dc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void GdiMarkupCanvas::DrawText(int x, int y, std::string_view text) {
  int count = static_cast<int>(text.size());
  // Each character goes where the measuring put it, so that the next run
  // starts where this one ends (Wine's plain TextOutA may space a line a
  // few pixels wider than it measures). With a multi-byte code page the
  // advances are per character, not per byte: drawn plainly there.
  CPINFO code_page = {};
  std::vector<int> ends(static_cast<size_t>(count));
  if (count > 0 && GetCPInfo(CP_ACP, &code_page) && code_page.MaxCharSize == 1) {
    SIZE size = {};
    if (GetTextExtentExPointA(m_dc, text.data(), count, 0, nullptr, ends.data(), &size)) {
      for (int i = count - 1; i > 0; --i) ends[i] -= ends[i - 1];
      ExtTextOutA(m_dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(count), ends.data());
      return;
    }
  }
  TextOutA(m_dc, x, y, text.data(), count);
}

void GdiMarkupCanvas::DrawRule(int left, int right, int y, int width, ColorRef colour) {
  if (width <= 0) return;
  RECT rule = {left, y, right, y + width};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(m_dc, &rule, brush);
  DeleteObject(brush);
}
