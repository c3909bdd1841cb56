#pragma once

#include <string>
#include <vector>

namespace bench {

// This process's environment for a child, with the virtual adapter's set-up replaced by
// `adapterSetup`: the form posix_spawn takes, valid as long as this object lives.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(const std::string& adapterSetup);
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

  char* const* Variables() { return pointers_.data(); }

 private:
  std::vector<std::string> variables_;
  std::vector<char*> pointers_;
};

}  // namespace bench
