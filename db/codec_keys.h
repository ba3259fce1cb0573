// The cipher keys of the program's two enciphered files, handed to the codec
// stream as zero-terminated texts.
#ifndef QX_DB_CODEC_KEYS_H_
#define QX_DB_CODEC_KEYS_H_

// vizuz.dat, the threat database.
inline constexpr char kDatabaseKey[] = "{8E0C4B71-3D29-4A6F-9B57-0F1D6E2A4C93}";
// ignorelist.dat, the ignore list.
inline constexpr char kIgnoreListKey[] = "{6D3B2A94-0F7E-4C18-B5A2-9E41D7C0386B}";

#endif  // QX_DB_CODEC_KEYS_H_
