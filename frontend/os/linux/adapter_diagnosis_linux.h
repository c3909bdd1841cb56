#pragma once

#include <string>

#include "os/adapter_diagnosis.h"

namespace varnel {

// DiagnoseAdapter over another sysfs class folder and device folder (tests build fake ones).
AdapterDiagnosis DiagnoseHidrawAdapter(const std::string& classDirectory,
                                       const std::string& deviceDirectory,
                                       const std::string& adapterId = {});

}  // namespace varnel
