#pragma once

#include <string>

#include "front_end.h"
#include "job_view.h"

namespace varnel {

// Programs and verifies the image in fileName: reads the whole file (".obj" from byte 256), then
// runs the lead-in, preparation, program, verify and finish steps in this order, each whatever
// the earlier ones gave. Throws VarnelError, before any step, when the file cannot be loaded;
// errors of the gauge or of DeviceIni pass through and end the job where they happen.
void RunJob(FrontEnd& frontEnd, JobView& view, const std::string& fileName);

}  // namespace varnel
