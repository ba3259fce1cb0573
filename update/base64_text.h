// Base64 as PEM files and the release manifest write it (RFC 4648, with
// padding): the signature line of vizuz.sig and the body of a public key.
#ifndef QX_UPDATE_BASE64_TEXT_H_
#define QX_UPDATE_BASE64_TEXT_H_

#include <string>
#include <string_view>

std::string EncodeBase64(std::string_view bytes);

// Strict: the alphabet and padding only, a length that is a multiple of 4,
// no white space. False on anything else.
bool DecodeBase64(std::string_view text, std::string* bytes);

#endif  // QX_UPDATE_BASE64_TEXT_H_
