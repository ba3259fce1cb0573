// ForwardingEnv passes every call to another Env: a wrapper that watches or
// changes a few calls derives from it and overrides only those.
#ifndef QX_BASE_FORWARDING_ENV_H_
#define QX_BASE_FORWARDING_ENV_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"

// Each override is one call with the same arguments, so a derived wrapper that overrides nothing
// behaves exactly as target does. Results, error codes and opened files come straight from target.
class ForwardingEnv : public Env {
 public:
  // target is not owned and must outlive this Env.
  explicit ForwardingEnv(Env* target) : target_(target) {}

  // Lets a derived wrapper reach the wrapped Env, for example to run the real operation around its
  // own checks.
  Env* target() const { return target_; }

  std::string ProgramFolder() override { return target_->ProgramFolder(); }
  bool ReadFileToString(const std::string& path, std::string* out) override {
    return target_->ReadFileToString(path, out);
  }
  std::unique_ptr<SequentialFile> OpenSequential(const std::string& path) override {
    return target_->OpenSequential(path);
  }
  bool WriteFileAtomically(const std::string& path, std::string_view data) override {
    return target_->WriteFileAtomically(path, data);
  }
  std::unique_ptr<SequentialFile> OpenShared(const std::string& path) override {
    return target_->OpenShared(path);
  }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override {
    return target_->NewWritableFile(path);
  }
  bool RenameReplacing(const std::string& from, const std::string& to) override {
    return target_->RenameReplacing(from, to);
  }
  bool RenameNoReplace(const std::string& from, const std::string& to) override {
    return target_->RenameNoReplace(from, to);
  }
  // The default argument is restated because defaults bind to the static type of the call.
  // Omitting error therefore passes null whether the call goes through Env or through this class.
  bool RemoveFile(const std::string& path, uint32_t* error = nullptr) override {
    return target_->RemoveFile(path, error);
  }
  bool FileExists(const std::string& path) override { return target_->FileExists(path); }
  bool GetFileSize(const std::string& path, uint64_t* size) override { return target_->GetFileSize(path, size); }
  bool Stat(const std::string& path, FileStat* stat, uint32_t* error = nullptr) override {
    return target_->Stat(path, stat, error);
  }
  std::unique_ptr<FolderHold> HoldFolder(const std::string& path) override { return target_->HoldFolder(path); }
  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    return target_->ListFolder(folder, names);
  }
  bool RemoveFolder(const std::string& path, uint32_t* error = nullptr) override {
    return target_->RemoveFolder(path, error);
  }
  bool MakeWritable(const std::string& path, uint32_t* error = nullptr) override {
    return target_->MakeWritable(path, error);
  }

 private:
  // Not owned: destroying the wrapper leaves target alive. Every call dereferences it, so it must
  // be non-null for the wrapper's whole life.
  Env* target_;
};

#endif  // QX_BASE_FORWARDING_ENV_H_
