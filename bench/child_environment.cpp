/*
 * Builds a child's environment: the given set-up first, then this process's variables except its
 * own value of that set-up.
 */
#include "child_environment.h"

extern char** environ;

namespace bench {

namespace {

constexpr const char* kSetupVariable = "VARNEL_VIRTUAL_ADAPTER=";

}  // namespace

ChildEnvironment::ChildEnvironment(const std::string& adapterSetup) {
  variables_.push_back(kSetupVariable + adapterSetup);
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string(*variable).rfind(kSetupVariable, 0) != 0) variables_.emplace_back(*variable);
  }
  // Pointers are taken only once the list is complete, since growing it could move the strings;
  // the null pointer ends the array.
  for (std::string& variable : variables_) pointers_.push_back(variable.data());
  pointers_.push_back(nullptr);
}

}  // namespace bench
