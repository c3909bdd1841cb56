#include "job.h"

#include "image_file.h"
#include "job_steps.h"

namespace varnel {

void RunJob(FrontEnd& frontEnd, JobView& view, const std::string& fileName) {
  frontEnd.LastJob = JobReport{};
  ByteStream image = LoadImageFile(fileName);
  SendLeadIn(frontEnd, view, 0);
  PrepareTarget(frontEnd, view);
  ProgramImage(frontEnd, view, image);
  VerifyImage(frontEnd, view, frontEnd.JobWordCount);
  FinishJob(frontEnd, view);
}

}  // namespace varnel
