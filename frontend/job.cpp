#include "job.h"

#include "image_file.h"
#include "job_steps.h"

namespace varnel {

namespace {

// However the job ends: the sent-image record, which points into the image, is cleared before
// the image can go, and the image is back at its start for the next job.
class JobImageScope {
 public:
  JobImageScope(FrontEnd& frontEnd, ByteStream& image)
      : frontEnd_(frontEnd), image_(image), start_(image.Position()) {}
  JobImageScope(const JobImageScope&) = delete;
  JobImageScope& operator=(const JobImageScope&) = delete;
  ~JobImageScope() {
    if (frontEnd_.StreamsExist()) frontEnd_.SentImage().Clear();
    image_.SetPosition(start_);
  }

 private:
  FrontEnd& frontEnd_;
  ByteStream& image_;
  int64_t start_;
};

}  // namespace

void RunJob(FrontEnd& frontEnd, JobView& view, const std::string& fileName) {
  frontEnd.LastJob = JobReport{};
  ByteStream image = LoadImageFile(fileName);
  RunJobOnImage(frontEnd, view, image);
}

void RunJobOnImage(FrontEnd& frontEnd, JobView& view, ByteStream& image) {
  frontEnd.LastJob = JobReport{};
  // Only this job's image is ever verified: an earlier job's word count and image are forgotten
  // before the steps run, so a program step that cannot reach the adapter leaves nothing to verify.
  frontEnd.JobWordCount = 0;
  frontEnd.SentImage().Clear();
  JobImageScope imageScope(frontEnd, image);
  view.JobStarted();
  SendLeadIn(frontEnd, view, 0);
  PrepareTarget(frontEnd, view);
  ProgramImage(frontEnd, view, image);
  VerifyImage(frontEnd, view, frontEnd.JobWordCount);
  FinishJob(frontEnd, view);
}

}  // namespace varnel
