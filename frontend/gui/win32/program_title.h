#pragma once

#include <string>

namespace varnel {

// The application title: the program file's name without its extension ("varnel").
std::string ProgramTitle();

}  // namespace varnel
