#pragma once

#include <string>

#include "image/byte_stream.h"
#include "job/front_end.h"
#include "job/job_view.h"
#include "job/serial_overlay.h"

namespace varnel {

// Programs and verifies the image in fileName: reads the whole file (".obj" from byte 256), then
// runs the job on it (RunJob). Throws VarnelError, before any step, when the file cannot be
// loaded; nothing is sent then.
void LoadAndRunJob(FrontEnd& frontEnd, JobView& view, const std::string& fileName,
                   const SerialOverlay* serial = nullptr);

// Runs the lead-in, preparation, program, verify and finish steps in this order, each whatever
// the earlier ones gave, on an image already in memory and positioned at its start (see
// LoadImageFile), so that one loaded image can be programmed into many chips. The image's word
// count must fit 32 bits signed. What the job came to is in frontEnd.LastJob when it returns.
// With the system's adapter (frontEnd.SystemAdapter) the job holds the adapter lock for all five
// steps; a job that finds it held sends nothing and reports the adapter busy, and a lock that
// cannot be taken at all throws VarnelError before any step. Errors of the gauge or of DeviceIni
// pass through and end the job where they happen.
// With a serial overlay (null: none; it must live until RunJob returns) the chip gets the image
// with the overlay's bytes laid over it, and its read-back is compared with that; a place beyond
// the largest job throws VarnelError before any step.
void RunJob(FrontEnd& frontEnd, JobView& view, ByteStream& image,
            const SerialOverlay* serial = nullptr);

}  // namespace varnel
