// RemedyHost is everything removal, quarantine and restore take beside
// files (Env) and the registry (RegistryStore): the system's part
// (RemedySystem) and the questions and messages they put to the user
// (RemedyUser). The window answers both from the running program; a run
// without windows puts its own answers beside a system's part.
#ifndef QX_REMEDY_REMEDY_HOST_H_
#define QX_REMEDY_REMEDY_HOST_H_

#include <string>

#include "remedy/remedy_system.h"

class RemedyUser {
 public:
  enum Icon { kPlain, kInformation, kStop };
  enum Answer { kYes, kNo, kCancel };

  virtual ~RemedyUser() = default;

  // Asks the program to end once control returns to its message loop.
  virtual void RequestQuit() = 0;

  // A message box without owner.
  virtual void Notify(const std::string& text, const std::string& caption, Icon icon) = 0;
  // A Yes, No and Cancel question without owner (question icon).
  virtual Answer Ask(const std::string& text, const std::string& caption) = 0;
  // A Yes and No question without owner (question icon) whose default is
  // No; true for Yes.
  virtual bool Confirm(const std::string& text, const std::string& caption) = 0;

  // A text the user is shown, by its string id (remedy/removal_messages.h),
  // with "%s" replaced by name. The program loads it from its string table;
  // this default is the portable wording, for a front end without one.
  virtual std::string Text(int id, const std::string& name = std::string());
};

class RemedyHost : public RemedySystem, public RemedyUser {};

// Replaces the first "%s" of text by name (taken as it is, "%" included).
std::string WithName(std::string text, const std::string& name);

// The portable wording of a text by its string id, with name in it.
std::string PortableText(int id, const std::string& name);

#endif  // QX_REMEDY_REMEDY_HOST_H_
