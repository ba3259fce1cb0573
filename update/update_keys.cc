/*
 * Turns public-key text into one PEM form and gathers the keys that releases are checked with. The
 * built-in key comes first, then each machine-settings entry that normalizes, along with a
 * sentence counting them. NormalizePublicKey is the filter for both sources. LoadTrustedUpdateKeys
 * reuses one pem buffer and pushes a copy after each success. TrustedUpdateKeys returns only the
 * list and drops the description.
 */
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
    // sizeof kBegin counts the terminating NUL, so subtracting one leaves body starting right
    // after the header marker.
    body.remove_prefix(begin + sizeof kBegin - 1);
    const size_t end = body.find(kEnd);
    if (end == std::string_view::npos) return false;
    // Anything after the footer is dropped, and a header with no footer is rejected.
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
  // The body must decode as base64 to be accepted, but the decoded bytes are only a check and are
  // not kept; a body that is empty after stripping blanks also fails.
  if (base64.empty() || !DecodeBase64(base64, &der)) return false;
  pem->assign(kBegin);
  *pem += '\n';
  // The output is rewrapped in lines of 64, so 392 characters give six full lines and one of 8;
  // append with a count past the end takes only what remains.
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
    // Consecutive NULs, including the double NUL that ends REG_MULTI_SZ data, give empty pieces
    // that are skipped; data with no final NUL still yields its last string.
    if (end > start) out.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string DescribeTrustedKeys(bool built_in, size_t machine_keys, size_t machine_not_keys) {
  std::string text = built_in ? "the maker's built-in key" : "no built-in key";
  text += " and " + std::to_string(machine_keys) + (machine_keys == 1 ? " key" : " keys") +
          " from this machine's settings (" + kUpdateKeysValue + ")";
  if (machine_not_keys != 0)
    text += "; " + std::to_string(machine_not_keys) + (machine_not_keys == 1 ? " entry there is" : " entries there are") +
            " no public key";
  return text;
}

TrustedKeys LoadTrustedUpdateKeys() {
  TrustedKeys trusted;
  std::string pem;
  const bool built_in = NormalizePublicKey(BuiltInUpdateKey(), &pem);
  if (built_in) trusted.keys.push_back(pem);
  size_t not_keys = 0;
  for (const std::string& k : MachineUpdateKeys()) {
    if (NormalizePublicKey(k, &pem)) trusted.keys.push_back(pem);
    else ++not_keys;
  }
  // The machine count is the list size minus the built-in key: the built-in key plus two machine
  // keys gives 3 - 1 = 2.
  trusted.description = DescribeTrustedKeys(built_in, trusted.keys.size() - (built_in ? 1 : 0), not_keys);
  return trusted;
}

std::vector<std::string> TrustedUpdateKeys() { return LoadTrustedUpdateKeys().keys; }
