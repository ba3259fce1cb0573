// Placeholder until the decoder and the animation thread are in: no frames,
// so the control shows what lies beneath it and never starts a thread.
#include "ui/win/gif_animation.h"

CGifAnimation::CGifAnimation() : m_colorKey(RGB(255, 0, 255)) {}

CGifAnimation::~CGifAnimation() { Stop(); }

void CGifAnimation::SetColorKey(COLORREF key) { m_colorKey = key; }

int CGifAnimation::Load(const char*) { return 0; }

void CGifAnimation::Start() {}

void CGifAnimation::Stop() {}
