#pragma once

#include <cstdint>

#include "image/byte_stream.h"
#include "job/front_end.h"
#include "job/job_view.h"
#include "job/serial_overlay.h"

// The five steps of a job, each through its own opening of the link library. None of them
// returns a result: they report through the view and LastJob.
namespace varnel {

// Sets the gauge's maximum, then its progress; with showHex the label shows the progress in
// upper-case hexadecimal, at least 6 digits. Then runs the message pump.
void ShowProgress(JobView& view, int32_t maximum, int32_t progress, bool showHex);

void SendLeadIn(FrontEnd& frontEnd, JobView& view, uint32_t value);
void PrepareTarget(FrontEnd& frontEnd, JobView& view);
// The image stream is positioned at the image's start; the job's word count (the image with the
// serial number's overlay, null: none) fits 32 bits signed. The stream is not read from: its bytes
// are taken where they are.
void ProgramImage(FrontEnd& frontEnd, JobView& view, const ByteStream& image,
                  const SerialOverlay* serial);
void VerifyImage(FrontEnd& frontEnd, JobView& view, int32_t wordCount);
void FinishJob(FrontEnd& frontEnd, JobView& view);

}  // namespace varnel
