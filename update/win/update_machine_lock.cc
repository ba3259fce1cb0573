#include "update/win/update_machine_lock.h"

const char UpdateMachineLock::kName[] = "Global\\Vandrel.QuellixFree.DatabaseUpdate";

UpdateMachineLock::UpdateMachineLock() : m_hMutex(nullptr), m_bHeld(false) {
  m_hMutex = CreateMutexA(nullptr, FALSE, kName);
  // The 9x family knows no namespaces: the plain name is machine-wide there.
  if (!m_hMutex) m_hMutex = CreateMutexA(nullptr, FALSE, kName + 7);
  if (!m_hMutex) return;
  // An update that died holding it left it abandoned: its files are its own,
  // so the next update may go on.
  const DWORD wait = WaitForSingleObject(m_hMutex, 0);
  m_bHeld = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

UpdateMachineLock::~UpdateMachineLock() {
  if (m_bHeld) ReleaseMutex(m_hMutex);
  if (m_hMutex) CloseHandle(m_hMutex);
}
