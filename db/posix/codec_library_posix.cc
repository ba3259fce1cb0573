// Natively the codec is linked into the program: binding always succeeds.
#include "db/codec_library.h"

CCodecLibrary::CCodecLibrary() { Bind(std::string()); }
CCodecLibrary::CCodecLibrary(const std::string& folder) { Bind(folder); }
CCodecLibrary::~CCodecLibrary() { Release(); }

// The folder is ignored: the codec functions are linked into the program, so they are always
// bound.
void CCodecLibrary::Bind(const std::string&) {
  functions_.zCompress = &zCompress;
  functions_.zDecompress = &zDecompress;
  functions_.zFree = &zFree;
  functions_.bfEnc = &bfEnc;
  functions_.bfDec = &bfDec;
  functions_.bfFree = &bfFree;
  bound_ = true;
}

// Resets the table to default-constructed functions; the destructor calls this.
void CCodecLibrary::Release() {
  functions_ = CodecFunctions();
  bound_ = false;
}
