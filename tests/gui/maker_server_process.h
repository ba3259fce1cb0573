// The maker's web server of the tests (tests/http/maker_server.py) on a
// free port of 127.0.0.1, run by python3 under the host, with the program's
// Server setting pointing at it while the object lives.
#ifndef QX_TESTS_GUI_MAKER_SERVER_PROCESS_H_
#define QX_TESTS_GUI_MAKER_SERVER_PROCESS_H_

#include <memory>
#include <string>
#include <vector>

namespace gui {

class ScopedRegistryString;

class MakerServerProcess {
 public:
  // Starts the server and sets HKCU's Server value; Ready() says whether
  // it answers.
  MakerServerProcess();
  // Stops the server and puts the setting back as it was.
  ~MakerServerProcess();
  MakerServerProcess(const MakerServerProcess&) = delete;
  MakerServerProcess& operator=(const MakerServerProcess&) = delete;

  bool Ready() const { return ready_; }
  int port() const { return port_; }
  std::string BaseUrl() const;

  // The server's resource at path (replacing any before), answering
  // normally until told otherwise.
  bool Put(const std::string& path, const std::string& body);
  // How path answers from now on: "status=500", "cut=100", "nolength=1",
  // "hold=8192", "chunk=1024&delay_ms=20" (see the server).
  bool Behave(const std::string& path, const std::string& how);
  // Lets a held answer go on.
  bool Release();
  // A new RSA 3072 key pair of the server's, made by openssl on the host;
  // answers the public key (PEM), "" when it could not be made.
  std::string MakeKey(const std::string& name);
  // Signs the resource at path as version with key name, and serves the
  // manifest as vizuz.sig beside it (or at out).
  bool Sign(const std::string& name, long long version,
            const std::string& path = "/live_update/wardendb/vizuz.dat", const std::string& out = "");
  // The paths of the resources requested so far.
  std::vector<std::string> Requests();

  // A port of 127.0.0.1 where nothing listens.
  static int ClosedPort();

 private:
  bool Get(const std::string& path, std::string* body);

  int port_ = 0;
  bool ready_ = false;
  std::unique_ptr<ScopedRegistryString> setting_;  // Server, while the server runs
};

// The machine's further update keys (HKLM UpdateKeys, REG_MULTI_SZ) set to
// keys while the object lives; the value as it was comes back after.
class ScopedUpdateKeys {
 public:
  explicit ScopedUpdateKeys(const std::vector<std::string>& keys);
  ~ScopedUpdateKeys();
  ScopedUpdateKeys(const ScopedUpdateKeys&) = delete;
  ScopedUpdateKeys& operator=(const ScopedUpdateKeys&) = delete;
  bool ok() const { return set_; }

 private:
  bool had_ = false, set_ = false;
  std::string previous_;  // the old data, type REG_MULTI_SZ
};

}  // namespace gui

#endif  // QX_TESTS_GUI_MAKER_SERVER_PROCESS_H_
