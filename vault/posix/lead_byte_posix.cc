// Natively texts are Windows-1252, a single-byte code page.
#include "vault/text_field.h"

bool IsAnsiLeadByte(unsigned char) { return false; }
