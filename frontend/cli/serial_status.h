#pragma once

#include <cstdio>
#include <string>

#include "report/job_outcome.h"

namespace varnel::cli {

// varnel-cli --serial-status STORE: the store's settings, its next number, how many are left and
// how many numbers passed, failed and never finished, on `out`; 0. A store that cannot be read
// or is refused: its error on `err` and kUsageOrFileError.
int ShowSerialStatus(const std::string& storeFile, std::FILE* out, std::FILE* err);

}  // namespace varnel::cli
