#include <windows.h>
#include <rpc.h>

#include "base/unique_name.h"

std::string NewUuidText() {
  UUID uuid;
  RPC_STATUS status = UuidCreate(&uuid);
  // A UUID that is unique only on this machine is still a unique file name.
  if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY) return std::string();
  RPC_CSTR text = nullptr;
  if (UuidToStringA(&uuid, &text) != RPC_S_OK || text == nullptr) return std::string();
  std::string result(reinterpret_cast<const char*>(text));
  RpcStringFreeA(&text);
  return result;
}
