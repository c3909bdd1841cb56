#pragma once

#include <string>
#include <vector>

// The program's command line as both programs read it. One file per platform implements it:
// linux/program_arguments_linux.cpp and windows/program_arguments_windows.cpp.
namespace varnel {

// The arguments after the program's name, in the form the program holds texts in: on Linux the
// bytes of argv; on Windows the command line as the system keeps it, in UTF-16, converted to
// UTF-8 exactly (the narrow argv went through the ANSI code page, which turns a name it cannot
// carry into a look-alike: "fwＡ.bin" into "fwA.bin"). False, with `error` set, when an
// argument cannot be converted exactly.
bool ProgramArguments(int argc, char** argv, std::vector<std::string>& arguments,
                      std::string& error);

}  // namespace varnel
