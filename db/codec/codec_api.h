// The six functions of the codec libraries: compress.dll (zlib) and
// enc_dec.dll (Blowfish). Plain C exports, caller cleans the stack.
//
// Every function fills *out and *out_len with a block that the same library
// allocated (release it with zFree or bfFree). On any failure the result is an
// empty block (*out = nullptr, *out_len = 0); it never reads outside its input.
//
// The result block is the whole contract: a caller takes an empty block (no
// address or no bytes) as a refusal and any other block as the result, and
// never looks at the return value. Libraries made elsewhere to this interface
// may return anything, so a return value cannot tell success from failure.
// Ours return 0 with a result and non-zero with a refusal, for callers that
// check them anyway. A valid empty result cannot be told from a refusal, and
// nothing the program encodes ever decodes to nothing: the database and the
// ignore list records are never empty, and every encoded block holds at
// least its length.
//
// Compressed format (zCompress): the input length as a 32-bit little-endian
// count, then the zlib stream (RFC 1950) of the input. zDecompress refuses
// blocks whose zlib stream is damaged, whose stated length is above
// kCodecMaxBlock (512 MiB) or above what zlib could possibly inflate from the
// given bytes, or whose stream does not give exactly the stated length.
//
// Enciphered format (bfEnc): Blowfish in CBC mode with an all-zero initial
// vector, 64-bit blocks read big-endian, over a first block that holds the
// input length (32-bit little-endian) and the check bytes "QXBF", then the
// input, zero-padded to a multiple of 8. bfDec refuses a first block whose
// check bytes do not come out (a wrong key or damaged data), a length beyond
// the bytes given, and non-zero padding; bytes after the enciphered data are
// ignored, because the first block of an ignore list file is followed by the
// rest of the codec header when the record enciphered shorter than it. The
// key is the bytes of the zero-terminated text, the first 56 of them when
// longer (Blowfish's limit); an empty key is refused.
#ifndef QX_DB_CODEC_CODEC_API_H_
#define QX_DB_CODEC_CODEC_API_H_

#include <cstdint>

#if defined(_WIN32)
#define QX_CODEC_CALL __cdecl
#else
#define QX_CODEC_CALL
#endif

// The largest block the codec hands out: room to spare in a 32-bit process.
constexpr uint32_t kCodecMaxBlock = 512u * 1024u * 1024u;

extern "C" {
typedef int(QX_CODEC_CALL* ZCompressFn)(const void* in, uint32_t in_len, void** out,
                                        uint32_t* out_len);
typedef int(QX_CODEC_CALL* ZDecompressFn)(const void* in, uint32_t in_len, void** out,
                                          uint32_t* out_len);
typedef void(QX_CODEC_CALL* ZFreeFn)(void* block);
typedef int(QX_CODEC_CALL* BfEncFn)(const char* key, const void* in, uint32_t in_len, void** out,
                                    uint32_t* out_len);
typedef int(QX_CODEC_CALL* BfDecFn)(const char* key, const void* in, uint32_t in_len, void** out,
                                    uint32_t* out_len);
typedef void(QX_CODEC_CALL* BfFreeFn)(void* block);

int QX_CODEC_CALL zCompress(const void* in, uint32_t in_len, void** out, uint32_t* out_len);
int QX_CODEC_CALL zDecompress(const void* in, uint32_t in_len, void** out, uint32_t* out_len);
void QX_CODEC_CALL zFree(void* block);
int QX_CODEC_CALL bfEnc(const char* key, const void* in, uint32_t in_len, void** out,
                        uint32_t* out_len);
int QX_CODEC_CALL bfDec(const char* key, const void* in, uint32_t in_len, void** out,
                        uint32_t* out_len);
void QX_CODEC_CALL bfFree(void* block);
}

#endif  // QX_DB_CODEC_CODEC_API_H_
