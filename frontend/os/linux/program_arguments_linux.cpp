/*
 * Copies argv's bytes as they are, without the program's name; argc 0 gives an empty list.
 */
#include "os/program_arguments.h"

namespace varnel {

bool ProgramArguments(int argc, char** argv, std::vector<std::string>& arguments, std::string&) {
  arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  return true;
}

}  // namespace varnel
