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

void RunSteps(FrontEnd& frontEnd, JobView& view, ByteStream& image, const SerialOverlay* serial) {
  JobImageScope imageScope(frontEnd, image);
  KeptLoadsRelease keptLoads(frontEnd);
  SendLeadIn(frontEnd, view, 0);
  PrepareTarget(frontEnd, view);
  ProgramImage(frontEnd, view, image, serial);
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
      frontEnd.LastJob.MarkAdapterNotChoosable(frontEnd.AdapterId);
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

// Names what could not be opened when no node of the system's can be named.
std::string UnopenedAdapterText(const JobReport& report) {
  return report.adapterId.empty() ? std::string("the adapter's collections")
                                  : "the collections of adapter " + report.adapterId;
}

// Why the program step could not open the link. The link library tells a refused reset and an
// adapter it could not open apart from no adapter at all, for any library, the virtual adapter's
// too. On the system's own adapter the front end looks at the nodes itself, to name the node and
// to tell a node held by another program from one this user may not open; for a library that
// does not tell why, that look is all there is, and an adapter that is there and free must then
// be the one that refused the reset (the library has said so itself, in its own message).
void ExplainMissingAdapter(const SystemAdapterAccess* access, JobReport& report) {
  const bool adapterLooked = report.linkLibraryError.empty() && report.interruptedBySignal == 0;
  const JobReport::StepRecord& program = report.Step(JobStep::kProgramImage);
  if (program.opened || !adapterLooked) return;
  const LinkRefusal refusal = program.openRefusal;
  if (refusal == LinkRefusal::kResetRefused) {
    report.MarkAdapterResetRefused();
    return;
  }
  if (access == nullptr) {
    if (refusal == LinkRefusal::kAdapterNotOpened) {
      report.MarkAdapterNotAccessible(UnopenedAdapterText(report));
    }
    return;
  }
  const AdapterDiagnosis diagnosis = access->diagnose(report.adapterId);
  switch (diagnosis.finding) {
    case AdapterDiagnosis::Finding::kNotAccessible:
      report.MarkAdapterNotAccessible(diagnosis.node);
      break;
    case AdapterDiagnosis::Finding::kBusy:
      report.RefuseAsBusy(diagnosis.node + " is held by another program");
      break;
    case AdapterDiagnosis::Finding::kAvailable:
    case AdapterDiagnosis::Finding::kNoAdapter:
      if (refusal == LinkRefusal::kAdapterNotOpened) {
        report.MarkAdapterNotAccessible(UnopenedAdapterText(report));
      } else if (refusal == LinkRefusal::kUntold &&
                 diagnosis.finding == AdapterDiagnosis::Finding::kAvailable) {
        report.MarkAdapterResetRefused();
      }
      break;
  }
}

}  // namespace

void LoadAndRunJob(FrontEnd& frontEnd, JobView& view, const std::string& fileName,
                   const SerialOverlay* serial) {
  frontEnd.LastJob = JobReport{};
  ByteStream image = LoadImageFile(fileName);
  RunJob(frontEnd, view, image, serial);
}

void RunJob(FrontEnd& frontEnd, JobView& view, ByteStream& image, const SerialOverlay* serial) {
  frontEnd.LastJob = JobReport{};
  if (serial != nullptr) {
    if (const auto problem = SerialPlaceProblem(*serial)) {
      throw VarnelError(*problem + "; nothing was sent");
    }
  }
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
  RunSteps(frontEnd, view, image, serial);
  ExplainMissingAdapter(frontEnd.SystemAdapter ? &*frontEnd.SystemAdapter : nullptr,
                        frontEnd.LastJob);
}

}  // namespace varnel
