#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnel {

// The five steps of a job, in the order RunJob runs them.
enum class JobStep { kLeadIn, kPrepareTarget, kProgramImage, kVerifyImage, kFinishJob };
inline constexpr int kJobStepCount = 5;

// Why DeviceIni returned 0, as the link library tells it; kUntold when a library (an older one)
// does not say.
enum class LinkRefusal { kUntold, kNoAdapter, kAdapterNotOpened, kResetRefused };

// One packet of a job, named as an operator would look for it.
struct PacketPlace {
  enum class Kind {
    kLeadIn,
    kPreparation,  // number 1..3
    kProgramHeader,
    kImage,  // image packet `number` of `of`
    kReadCommand,
    kReadBack,  // read-back packet `number` of `of`
    kFinish,
  };
  Kind kind = Kind::kLeadIn;
  int64_t number = 0;  // 1-based; 0 for the packets that have no number
  int64_t of = 0;

  bool operator==(const PacketPlace&) const = default;
};

// What one job came to. RunJob starts it afresh and fills it as the steps run; the views (the
// window, the command-line front end, the tests) read it when RunJob has returned and switch on
// outcome(), whose code below is the one rule of what a job came to. Nothing in it refers to the
// job's image, which is gone by then.
//
// A check that runs before the steps (an adapter lock, an access diagnosis) belongs in
// RunJob after it has started LastJob afresh: it records its finding with RefuseAsBusy or
// MarkAdapterNotAccessible and, when the job cannot go on, runs no step, so nothing is sent.
// MarkAdapterNotAccessible and MarkAdapterResetRefused may also be called after the steps, when
// the program step could not open the link.
struct JobReport {
  enum class Outcome {
    kSuccess,
    kNothingVerified,
    kProgramFailed,
    kVerifyFailed,
    kVerifyNotOpened,
    kFinishNotSent,
    kNoAdapter,
    kLinkLibraryNotLoadable,
    kAdapterBusy,
    kAdapterNotAccessible,
    kAdapterResetRefused,
    kInterrupted,
    kNotStarted,
  };

  // kInterrupted: a stop request ended the program step after it had begun sending.
  enum class ProgramResult { kNotRun, kOk, kFail, kInterrupted };
  // What "Program fail!" rests on: a packet of the lead-in, preparation or program step that did
  // not go out (or one of those steps that could not open the link), else the closing check that
  // the adapter did not answer although every packet had gone out.
  enum class ProgramFailure { kNone, kPacketMissing, kClosingCheck };

  struct StepRecord {
    bool opened = false;    // the step's first OpenLink succeeded
    bool complete = false;  // every packet of the step went through
    // The packet given up after its last attempt (for a read-back packet: the failed read).
    std::optional<PacketPlace> givenUp;
    // Why the step could not open the link, as the link library told it.
    LinkRefusal openRefusal = LinkRefusal::kUntold;
  };

  struct Mismatch {
    int64_t address = 0;  // offset in the image
    uint8_t sent = 0;
    uint8_t readBack = 0;
  };

  struct VerifyResult {
    bool ran = false;        // the verify pass ran (its step opened the link)
    int64_t byteTotal = 0;   // 4 x the word count: what the read command asked for
    int64_t imageBytes = 0;  // image bytes announced by this job's program pass
    int64_t bytesCompared = 0;
    // Image bytes never sent (a packet was given up) or never read back (the pass stopped early);
    // both are part of mismatchCount.
    int64_t bytesNotSent = 0;
    int64_t bytesNotReadBack = 0;
    int64_t mismatchCount = 0;
    std::optional<Mismatch> firstMismatch;  // the first compared byte that differed
  };

  StepRecord& Step(JobStep step) { return steps[static_cast<int>(step)]; }
  const StepRecord& Step(JobStep step) const { return steps[static_cast<int>(step)]; }

  // The job is refused before any step: another job holds the adapter. `detail` says who or why.
  void RefuseAsBusy(std::string detail) {
    adapterBusy = true;
    adapterBusyDetail = std::move(detail);
  }
  // An adapter is present but its node cannot be opened by this user (e.g. "/dev/hidraw3").
  void MarkAdapterNotAccessible(std::string nodePath) {
    inaccessibleAdapterNode = std::move(nodePath);
  }
  // An adapter is present and free, yet the program step could not open the link: the link
  // library found it, and it refused the reset.
  void MarkAdapterResetRefused() { adapterResetRefused = true; }
  // The adapter asked for by its ID is not attached; `attached` are the IDs that are.
  void MarkAdapterNotAttached(std::string adapterId, std::vector<std::string> attached) {
    missingAdapterId = std::move(adapterId);
    attachedAdapterIds = std::move(attached);
  }

  // The job asked for an adapter by its ID, but the link library names no adapters (an older
  // one): it cannot be told which adapter to open.
  void MarkAdapterNotChoosable(std::string adapterId) {
    missingAdapterId = std::move(adapterId);
    libraryCannotChoose = true;
  }

  // The job never ran (a gang's worker that could not be started, or that refused an image
  // changed since the gang loaded it): nothing was sent. `reason` says why.
  void MarkNotStarted(std::string reason) { notStartedReason = std::move(reason); }

  Outcome outcome() const;
  // The one test of success that every front end applies.
  bool Succeeded() const { return outcome() == Outcome::kSuccess; }

  int linkOpenings = 0;  // successful OpenLink calls
  std::array<StepRecord, kJobStepCount> steps{};
  ProgramResult program = ProgramResult::kNotRun;
  ProgramFailure programFailure = ProgramFailure::kNone;
  VerifyResult verify;

  std::string adapterId;  // the adapter the job ran on; empty: DeviceIni's first
  std::string missingAdapterId;
  std::vector<std::string> attachedAdapterIds;  // when missingAdapterId is set
  bool libraryCannotChoose = false;
  std::string linkLibraryError;  // the loader's reason when the library file could not be loaded
  bool adapterBusy = false;
  std::string adapterBusyDetail;
  std::string inaccessibleAdapterNode;
  bool adapterResetRefused = false;
  int interruptedBySignal = 0;  // the signal number; -1 for a stop without a signal
  std::string notStartedReason;
};

// First match wins.
inline JobReport::Outcome JobReport::outcome() const {
  if (!notStartedReason.empty()) return Outcome::kNotStarted;
  if (adapterBusy) return Outcome::kAdapterBusy;
  const bool programOpened = Step(JobStep::kProgramImage).opened;
  if (!inaccessibleAdapterNode.empty() && !programOpened) return Outcome::kAdapterNotAccessible;
  if (interruptedBySignal != 0) return Outcome::kInterrupted;
  if (!programOpened) {
    if (!linkLibraryError.empty()) return Outcome::kLinkLibraryNotLoadable;
    return adapterResetRefused ? Outcome::kAdapterResetRefused : Outcome::kNoAdapter;
  }
  if (program != ProgramResult::kOk) return Outcome::kProgramFailed;
  const bool nothingToVerify = verify.imageBytes == 0 && verify.byteTotal == 0;
  if (!nothingToVerify && !verify.ran) return Outcome::kVerifyNotOpened;
  if (verify.mismatchCount != 0 || (verify.ran && !Step(JobStep::kVerifyImage).complete)) {
    return Outcome::kVerifyFailed;
  }
  if (!Step(JobStep::kFinishJob).complete) return Outcome::kFinishNotSent;
  return nothingToVerify ? Outcome::kNothingVerified : Outcome::kSuccess;
}

}  // namespace varnel
