// Binds compress.dll and enc_dec.dll from a folder by full path.
#include <windows.h>

#include "base/env.h"
#include "db/codec_library.h"

namespace {

// Resolves an export by name into a typed function pointer; a missing export stores null and
// returns false.
template <typename Fn>
bool Lookup(void* module, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)));
  return *fn != nullptr;
}

}  // namespace

// The default constructor binds from the program folder the platform environment reports.
CCodecLibrary::CCodecLibrary() { Bind(Env::Default()->ProgramFolder()); }
CCodecLibrary::CCodecLibrary(const std::string& folder) { Bind(folder); }
CCodecLibrary::~CCodecLibrary() { Release(); }

// folder is joined to the library names as it is, so it needs its trailing separator: "C:\\app\\"
// gives "C:\\app\\compress.dll". If only one library loads, it stays loaded until Release.
void CCodecLibrary::Bind(const std::string& folder) {
  if (folder.empty()) return;  // never fall back to the search path
  compress_module_ = LoadLibraryA((folder + "compress.dll").c_str());
  cipher_module_ = LoadLibraryA((folder + "enc_dec.dll").c_str());
  if (!compress_module_ || !cipher_module_) return;
  // The order of the look-ups is the libraries' documented binding order.
  bool ok = Lookup(compress_module_, "zCompress", &functions_.zCompress);
  // Each look-up runs before "&& ok", so every export is still resolved after an earlier one
  // fails; bound_ is true only when all six were found.
  ok = Lookup(compress_module_, "zDecompress", &functions_.zDecompress) && ok;
  ok = Lookup(cipher_module_, "bfEnc", &functions_.bfEnc) && ok;
  ok = Lookup(cipher_module_, "bfDec", &functions_.bfDec) && ok;
  ok = Lookup(compress_module_, "zFree", &functions_.zFree) && ok;
  ok = Lookup(cipher_module_, "bfFree", &functions_.bfFree) && ok;
  bound_ = ok;
}

// The function table is cleared before the modules are freed, so no pointer into an unloaded
// library stays reachable; a second call finds null handles and frees nothing.
void CCodecLibrary::Release() {
  functions_ = CodecFunctions();
  bound_ = false;
  if (compress_module_) FreeLibrary(static_cast<HMODULE>(compress_module_));
  if (cipher_module_) FreeLibrary(static_cast<HMODULE>(cipher_module_));
  compress_module_ = cipher_module_ = nullptr;
}
