// CCodecLibrary binds the six codec functions: on Windows from compress.dll
// and enc_dec.dll in the program folder, natively from the linked-in codec.
#ifndef QX_DB_CODEC_LIBRARY_H_
#define QX_DB_CODEC_LIBRARY_H_

#include <string>

#include "db/codec/codec_api.h"

struct CodecFunctions {
  ZCompressFn zCompress = nullptr;
  ZDecompressFn zDecompress = nullptr;
  ZFreeFn zFree = nullptr;
  BfEncFn bfEnc = nullptr;
  BfDecFn bfDec = nullptr;
  BfFreeFn bfFree = nullptr;
};

class CCodecLibrary {
 public:
  // Binds from the program folder.
  CCodecLibrary();
  // Binds from the given folder (with its trailing separator).
  explicit CCodecLibrary(const std::string& folder);
  // Takes six functions already in hand (a codec that the caller carries
  // itself); bound when none of them is missing.
  explicit CCodecLibrary(const CodecFunctions& functions) : functions_(functions) {
    bound_ = functions.zCompress && functions.zDecompress && functions.zFree && functions.bfEnc &&
             functions.bfDec && functions.bfFree;
  }
  // Clears the functions and releases both libraries.
  ~CCodecLibrary();
  CCodecLibrary(const CCodecLibrary&) = delete;
  CCodecLibrary& operator=(const CCodecLibrary&) = delete;

  // True only when both libraries loaded and all six functions were found.
  bool IsBound() const { return bound_; }
  const CodecFunctions& Functions() const { return functions_; }

 private:
  void Bind(const std::string& folder);
  void Release();

  CodecFunctions functions_;
  bool bound_ = false;
  // HMODULEs on Windows; the native build binds its codec without libraries.
  [[maybe_unused]] void* compress_module_ = nullptr;
  [[maybe_unused]] void* cipher_module_ = nullptr;
};

#endif  // QX_DB_CODEC_LIBRARY_H_
