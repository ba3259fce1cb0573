#include "update/update_keys.h"

#include "update/base64_text.h"

namespace {

constexpr char kBegin[] = "-----BEGIN PUBLIC KEY-----";
constexpr char kEnd[] = "-----END PUBLIC KEY-----";

// Generated from the key file the build names (QX_UPDATE_KEY).
const char kBuiltInKey[] =
#include "update/built_in_update_key.inc"
    ;

}  // namespace

const char* BuiltInUpdateKey() { return kBuiltInKey; }

bool NormalizePublicKey(std::string_view text, std::string* pem) {
  // The header and footer, where present, must be these and enclose the body.
  std::string_view body = text;
  const size_t begin = body.find(kBegin);
  if (begin != std::string_view::npos) {
    body.remove_prefix(begin + sizeof kBegin - 1);
    const size_t end = body.find(kEnd);
    if (end == std::string_view::npos) return false;
    body = body.substr(0, end);
  } else if (body.find("-----") != std::string_view::npos) {
    return false;  // some other kind of PEM block
  }
  std::string base64;
  for (char c : body) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    base64 += c;
  }
  std::string der;
  if (base64.empty() || !DecodeBase64(base64, &der)) return false;
  pem->assign(kBegin);
  *pem += '\n';
  for (size_t i = 0; i < base64.size(); i += 64) {
    pem->append(base64, i, 64);
    *pem += '\n';
  }
  *pem += kEnd;
  *pem += '\n';
  return true;
}

std::vector<std::string> SplitMultiString(std::string_view data) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string_view::npos) end = data.size();
    if (end > start) out.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> TrustedUpdateKeys() {
  std::vector<std::string> keys;
  std::string pem;
  if (NormalizePublicKey(BuiltInUpdateKey(), &pem)) keys.push_back(pem);
  for (const std::string& k : MachineUpdateKeys())
    if (NormalizePublicKey(k, &pem)) keys.push_back(pem);
  return keys;
}
