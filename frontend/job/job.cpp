#include "job/job.h"

#include <optional>
#include <utility>

#include "image/image_file.h"
#include "job/job_steps.h"
#include "job/link_adapters.h"
#include "job/link_binding.h"
#include "os/adapter_job_lock.h"
#include "varnel_error.h"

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

// However the steps end, the loads that a failed DeviceIni left in place are given back, so that
// the link library unloads and closes the nodes it opened: no node stays open or locked between
// jobs, and the look at an adapter that was not found never meets this process's own hold on it.
class KeptLoadsRelease {
 public:
  explicit KeptLoadsRelease(FrontEnd& frontEnd) : frontEnd_(frontEnd) {}
  KeptLoadsRelease(const KeptLoadsRelease&) = delete;
  KeptLoadsRelease& operator=(const KeptLoadsRelease&) = delete;
  ~KeptLoadsRelease() { ReleaseKeptLoads(frontEnd_); }

 private:
  FrontEnd& frontEnd_;
};

void RunSteps(FrontEnd& frontEnd, JobView& view, ByteStream& image) {
  JobImageScope imageScope(frontEnd, image);
  KeptLoadsRelease keptLoads(frontEnd);
  SendLeadIn(frontEnd, view, 0);
  PrepareTarget(frontEnd, view);
  ProgramImage(frontEnd, view, image);
  VerifyImage(frontEnd, view, frontEnd.JobWordCount);
  FinishJob(frontEnd, view);
}

// Settles the adapter of the job; false when there is none to run on, which LastJob then tells.
bool ChoosesTheAdapter(FrontEnd& frontEnd) {
  AdapterChoice choice = ChooseAdapter(frontEnd);
  switch (choice.result) {
    case AdapterChoice::Result::kChosen:
      break;
    case AdapterChoice::Result::kNotAttached:
      frontEnd.LastJob.MarkAdapterNotAttached(frontEnd.AdapterId, std::move(choice.attachedIds));
      return false;
    case AdapterChoice::Result::kLibraryCannotChoose:
      frontEnd.LastJob.linkLibraryError =
          "it has no entry point DeviceIniById, so it cannot choose the adapter " +
          frontEnd.AdapterId;
      return false;
  }
  frontEnd.LinkModule.adapterId = choice.adapterId;
  frontEnd.LastJob.adapterId = std::move(choice.adapterId);
  return true;
}

// True when this job may go to the adapter; a busy adapter is the job's outcome, a lock that
// cannot be had at all is an error. Either way nothing is sent.
bool TakesTheAdapter(const AdapterJobLock& lock, JobReport& report) {
  switch (lock.state()) {
    case AdapterJobLock::State::kHeld:
      return true;
    case AdapterJobLock::State::kBusy:
      report.RefuseAsBusy("another job holds " + lock.BusyHolder());
      return false;
    case AdapterJobLock::State::kUnavailable:
      break;
  }
  throw VarnelError("cannot take the adapter lock " + lock.location() + ": " + lock.ErrorText() +
                    "; nothing was sent");
}

// The link library says nothing when it finds no adapter: the user is told when one is there but
// cannot be opened or is held by another program, instead of a plain "no adapter". One that is
// there and free was found by the link library too: it is the adapter that refused the reset
// (the library has said so itself, but its answer to the front end was the same as for none).
void ExplainMissingAdapter(const SystemAdapterAccess& access, JobReport& report) {
  const bool adapterLooked = report.linkLibraryError.empty() && report.interruptedBySignal == 0;
  if (report.Step(JobStep::kProgramImage).opened || !adapterLooked) return;
  const AdapterDiagnosis diagnosis = access.diagnose(report.adapterId);
  switch (diagnosis.finding) {
    case AdapterDiagnosis::Finding::kNotAccessible:
      report.MarkAdapterNotAccessible(diagnosis.node);
      break;
    case AdapterDiagnosis::Finding::kBusy:
      report.RefuseAsBusy(diagnosis.node + " is held by another program");
      break;
    case AdapterDiagnosis::Finding::kAvailable:
      report.MarkAdapterResetRefused();
      break;
    case AdapterDiagnosis::Finding::kNoAdapter:
      break;
  }
}

}  // namespace

void LoadAndRunJob(FrontEnd& frontEnd, JobView& view, const std::string& fileName) {
  frontEnd.LastJob = JobReport{};
  ByteStream image = LoadImageFile(fileName);
  RunJob(frontEnd, view, image);
}

void RunJob(FrontEnd& frontEnd, JobView& view, ByteStream& image) {
  frontEnd.LastJob = JobReport{};
  if (!ChoosesTheAdapter(frontEnd)) return;
  // Held until every step is done, so that no other job gets in between two steps.
  std::optional<AdapterJobLock> adapterLock;
  if (frontEnd.SystemAdapter) {
    adapterLock.emplace(
        AdapterLockLocation(frontEnd.SystemAdapter->jobLockLocation, frontEnd.LastJob.adapterId));
    if (!TakesTheAdapter(*adapterLock, frontEnd.LastJob)) return;
  }
  // Only this job's image is ever verified: an earlier job's word count and image are forgotten
  // before the steps run, so a program step that cannot reach the adapter leaves nothing to verify.
  frontEnd.JobWordCount = 0;
  frontEnd.SentImage().Clear();
  RunSteps(frontEnd, view, image);
  if (frontEnd.SystemAdapter) ExplainMissingAdapter(*frontEnd.SystemAdapter, frontEnd.LastJob);
}

}  // namespace varnel
