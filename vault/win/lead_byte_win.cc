// The lead bytes of the ANSI code page the program runs under.
#include <windows.h>

#include "vault/text_field.h"

bool IsAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }
