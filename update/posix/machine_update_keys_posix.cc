#include "update/update_keys.h"

// No machine settings natively: only the built-in key.
std::vector<std::string> MachineUpdateKeys() { return {}; }
