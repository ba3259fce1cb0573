#include "app/win/scan_thread.h"

#include "app/win/process_objects.h"
#include "db/threat_database.h"
#include "scan/scan_options.h"

CScanThread::CScanThread(Env* env) : m_report([this] { return StopRequested(); }) {
  m_bAutoDelete = FALSE;
  CThreatDatabase& database = TheThreatDatabase();
  m_platform = NewPlatformScanPlatform(database.PathVariables());
  ScanSetup setup;
  setup.database = &database;
  setup.ignoreList = &TheIgnoreList();
  setup.options = &TheScanOptions();
  setup.platform = m_platform.get();
  setup.env = env;
  setup.found = &TheFoundList();
  setup.reportHook = &m_report;
  setup.pauses = true;
  m_driver = std::make_unique<ScanDriver>(setup);
}

CScanThread::~CScanThread() {
  // The driver refers to the platform: it goes first.
  m_driver.reset();
  m_platform.reset();
}

int CScanThread::Run() {
  // A drive chosen for the scan may be an empty removable one: its walk
  // fails quietly under the error mode set at start-up.
  m_driver->Run();
  return 0;
}

bool CScanThread::HasEnded() {
  return m_hThread == nullptr || WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0;
}

void CScanThread::WaitForEnd() {
  if (m_hThread != nullptr) WaitForSingleObject(m_hThread, INFINITE);
}
