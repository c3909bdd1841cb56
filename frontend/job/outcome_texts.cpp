/*
 * Turns a JobReport into the words shown for it. The table kOutcomeTexts gives each outcome its
 * log name, its short text and a function that builds its problem lines; TextOf picks the row, and
 * OutcomeShortText and OutcomeProblems work from it. OutcomeDetails stands apart from the table
 * and builds its lines mainly from the verify figures. The functions only read the report and keep
 * no state between calls.
 */
#include "job/outcome_texts.h"

#include <array>
#include <cstdio>

#include "job/command_packets.h"
#include "job/signal_name.h"
#include "printable_text.h"

namespace varnel {

namespace {

using Outcome = JobReport::Outcome;
using Kind = PacketPlace::Kind;

#if defined(_WIN32)
// Goes straight after "cannot be opened by this user" in AccessProblem, so a text used here has to
// bring its own leading space.
constexpr const char* kAccessRightsHelp = "";
#else
// Where the package puts it; in the source tree it is docs/linux-access.md.
constexpr const char* kAccessRightsHelp = " (see /usr/share/doc/varnel/docs/linux-access.md)";
#endif

// The words are made to fit "the ... step" in StepProblems. The switch has no default, which lets
// compilers warn when a new step is left out; the last return serves values outside the enum.
const char* StepName(JobStep step) {
  switch (step) {
    case JobStep::kLeadIn:
      return "lead-in";
    case JobStep::kPrepareTarget:
      return "preparation";
    case JobStep::kProgramImage:
      return "program";
    case JobStep::kVerifyImage:
      return "verify";
    case JobStep::kFinishJob:
      return "finish";
  }
  return "unknown";
}

// Gives outcomes without problem lines a function to call, so OutcomeProblems needs no null check
// on the table's pointer.
std::vector<std::string> NoProblems(const JobReport&, const std::string&) {
  return {};
}

// An untold refusal shares the words of a missing adapter, so a library that gives no reason is
// reported as "no adapter found".
std::string RefusalText(LinkRefusal refusal) {
  switch (refusal) {
    case LinkRefusal::kResetRefused:
      return "the adapter refused its reset";
    case LinkRefusal::kAdapterNotOpened:
      return "the adapter could not be opened";
    case LinkRefusal::kUntold:
    case LinkRefusal::kNoAdapter:
      break;
  }
  return "no adapter found";
}

// What each step that opened the link lost, and each step that could not open it.
std::vector<std::string> StepProblems(const JobReport& report, const std::string&) {
  std::vector<std::string> lines;
  const bool hadImage = report.verify.imageBytes > 0 || report.verify.byteTotal > 0;
  // The cast relies on the JobStep values running from 0 to kJobStepCount - 1 without gaps. The
  // lines come out in that order, at most one for each step.
  for (int index = 0; index < kJobStepCount; ++index) {
    const auto step = static_cast<JobStep>(index);
    const JobReport::StepRecord& record = report.Step(step);
    if (!record.opened) {
      // An empty image has no verify step to run.
      if (step == JobStep::kVerifyImage && !hadImage) continue;
      // For a verify step refused for want of an adapter this reads "the verify step could not
      // open the link (no adapter found): nothing was verified".
      lines.push_back(std::string("the ") + StepName(step) + " step could not open the link (" +
                      RefusalText(record.openRefusal) + ")" +
                      (step == JobStep::kVerifyImage ? ": nothing was verified" : ""));
      continue;
    }
    // A failed read is reported without a number of attempts, while any other packet names
    // kMaxSendAttempts. A given-up packet takes precedence over the incomplete finish step below,
    // so that step is not reported twice.
    if (record.givenUp) {
      const bool read = record.givenUp->kind == Kind::kReadBack;
      lines.push_back(std::string("the ") + StepName(step) + " step gave up " +
                      PacketName(*record.givenUp) +
                      (read ? ": the read failed"
                            : " after " + std::to_string(kMaxSendAttempts) + " attempts"));
    } else if (step == JobStep::kFinishJob && !record.complete) {
      lines.emplace_back("the finish packet was not sent: the verify pass had stopped");
    }
  }
  // The closing check has no packet to name, so it is taken from programFailure and its line
  // follows those of the steps.
  if (report.programFailure == JobReport::ProgramFailure::kClosingCheck) {
    lines.emplace_back("the adapter did not answer the closing check of the program step");
  }
  return lines;
}

// There are three cases: no particular adapter is named as missing, the library cannot choose by
// name, or the named adapter is not among those attached. The second is tested before the list is
// built, as a library without names has no IDs to show.
std::vector<std::string> NoAdapterProblem(const JobReport& report, const std::string& library) {
  if (report.missingAdapterId.empty()) return {"no adapter found (link library " + library + ")"};
  if (report.libraryCannotChoose) {
    return {"the link library " + library + " cannot choose adapter " +
            PrintableText(report.missingAdapterId) +
            ": it names no adapters (it has no entry point DeviceIniById); nothing was sent"};
  }
  std::string attached;
  for (const std::string& id : report.attachedAdapterIds) {
    // The separator goes before each ID but the first, so A1 and B2 give "A1, B2". An empty result
    // is shown as "none" below.
    attached += (attached.empty() ? "" : ", ") + PrintableText(id);
  }
  return {"no adapter " + PrintableText(report.missingAdapterId) + " attached (attached: " +
          (attached.empty() ? "none" : attached) + "; link library " + library + ")"};
}

// The library name arrives already passed through PrintableText by OutcomeProblems, so only the
// error text is converted here.
std::vector<std::string> LibraryProblem(const JobReport& report, const std::string& library) {
  return {"cannot load the link library " + library + ": " +
          PrintableText(report.linkLibraryError)};
}

// The detail is optional; when it is empty the brackets are left out with it.
std::vector<std::string> BusyProblem(const JobReport& report, const std::string&) {
  return {"adapter busy: another job is using it" +
          (report.adapterBusyDetail.empty()
               ? std::string()
               : " (" + PrintableText(report.adapterBusyDetail) + ")") +
          "; nothing was sent"};
}

std::vector<std::string> AccessProblem(const JobReport& report, const std::string&) {
  return {"adapter found but not accessible: " + PrintableText(report.inaccessibleAdapterNode) +
          " cannot be opened by this user" + kAccessRightsHelp + "; nothing was sent"};
}

std::vector<std::string> ResetProblem(const JobReport&, const std::string& library) {
  return {"adapter found but it refused the reset (link library " + library +
          "); nothing was programmed"};
}

// No step record is consulted here, hence the cautious "may be": the line reads the same wherever
// the signal struck.
std::vector<std::string> InterruptionProblem(const JobReport& report, const std::string&) {
  return {"interrupted by " + SignalName(report.interruptedBySignal) +
          ": the chip may be partly programmed"};
}

std::vector<std::string> NotStartedProblem(const JobReport& report, const std::string&) {
  return {"not started: " + PrintableText(report.notStartedReason) + "; nothing was sent"};
}

// In the order of JobReport::Outcome.
constexpr std::array kOutcomeTexts{
    OutcomeText{Outcome::kSuccess, "success", "Verify Successfully!", NoProblems},
    OutcomeText{Outcome::kNothingVerified, "nothing-verified", "Nothing verified!", NoProblems},
    OutcomeText{Outcome::kProgramFailed, "program-fail", "Program fail!", StepProblems},
    OutcomeText{Outcome::kVerifyFailed, "verify-false", "Verify false! ", StepProblems},
    OutcomeText{Outcome::kVerifyNotOpened, "verify-not-opened", "Not verified!", StepProblems},
    OutcomeText{Outcome::kFinishNotSent, "finish-not-sent", "Finish not sent!", StepProblems},
    OutcomeText{Outcome::kNoAdapter, "no-adapter", "No adapter found!", NoAdapterProblem},
    OutcomeText{Outcome::kLinkLibraryNotLoadable, "library-not-loadable",
                "Link library not loadable!", LibraryProblem},
    OutcomeText{Outcome::kAdapterBusy, "adapter-busy", "Adapter busy!", BusyProblem},
    OutcomeText{Outcome::kAdapterNotAccessible, "adapter-not-accessible", "Adapter not accessible!",
                AccessProblem},
    OutcomeText{Outcome::kAdapterResetRefused, "adapter-reset-refused", "Adapter reset refused!",
                ResetProblem},
    OutcomeText{Outcome::kInterrupted, "interrupted", "Interrupted!", InterruptionProblem},
    OutcomeText{Outcome::kNotStarted, "not-started", "Not started!", NotStartedProblem},
};

}  // namespace

// The enum value is the row number, so a new outcome needs its row at the same position in the
// table. A value past the last row makes at() throw std::out_of_range. The reference stays valid
// for the whole run, since the table is a constant.
const OutcomeText& TextOf(JobReport::Outcome outcome) {
  return kOutcomeTexts.at(static_cast<size_t>(outcome));
}

// A failed verify is the one outcome whose short text varies, because it carries the mismatch
// count; the others are taken from the table as they stand.
std::string OutcomeShortText(const JobReport& report) {
  const Outcome outcome = report.outcome();
  if (outcome == Outcome::kVerifyFailed) return VerifyFalseText(report.verify.mismatchCount);
  return TextOf(outcome).shortText;
}

// The table's text ends in a space, which is what separates the count from it; trimming it there
// would run the two together.
std::string VerifyFalseText(int64_t mismatchCount) {
  return TextOf(Outcome::kVerifyFailed).shortText + std::to_string(mismatchCount);
}

// Numbers are printed as PacketPlace holds them, with nothing added. Image and read-back packets
// take their total from `of`, whereas the total of the preparation packets is fixed in the text.
// StepProblems puts the result after "gave up", so each text starts with its article or a noun.
std::string PacketName(const PacketPlace& place) {
  switch (place.kind) {
    case Kind::kLeadIn:
      return "the lead-in packet";
    case Kind::kPreparation:
      return "preparation packet " + std::to_string(place.number) + " of 3";
    case Kind::kProgramHeader:
      return "the program header";
    case Kind::kImage:
      return "image packet " + std::to_string(place.number) + " of " + std::to_string(place.of);
    case Kind::kReadCommand:
      return "the read command";
    case Kind::kReadBack:
      return "read-back packet " + std::to_string(place.number) + " of " + std::to_string(place.of);
    case Kind::kFinish:
      return "the finish packet";
  }
  return "a packet";
}

// The checks are independent, so one report can give several lines, for instance a first
// difference as well as bytes that were never read back.
std::vector<std::string> OutcomeDetails(const JobReport& report) {
  std::vector<std::string> lines;
  const JobReport::VerifyResult& verify = report.verify;
  char text[160];
  if (const auto& first = verify.firstMismatch) {
    // The address is padded to six hexadecimal digits and grows if it needs more: address 0x1A2B
    // with 5 sent and 255 read back gives "0x001A2B: sent 05, read back FF". The cast matches the
    // argument to %llX whatever the width of the address type.
    std::snprintf(text, sizeof text,
                  "First difference at address 0x%06llX: sent %02X, read back %02X",
                  static_cast<unsigned long long>(first->address), first->sent, first->readBack);
    lines.emplace_back(text);
  }
  if (verify.bytesNotSent > 0) {
    std::snprintf(text, sizeof text, "Program pass stopped early: %lld image bytes were never sent",
                  static_cast<long long>(verify.bytesNotSent));
    lines.emplace_back(text);
  }
  if (verify.bytesNotReadBack > 0) {
    std::snprintf(text, sizeof text, "Read-back stopped early: %lld image bytes were not read back",
                  static_cast<long long>(verify.bytesNotReadBack));
    lines.emplace_back(text);
  }
  if (report.outcome() == Outcome::kNothingVerified) {
    lines.emplace_back("Nothing was verified: the image is empty");
  }
  return lines;
}

std::vector<std::string> OutcomeProblems(const JobReport& report,
                                         const std::string& linkLibraryFile) {
  // The library name is made printable once here, so the problem functions can insert it as it is.
  return TextOf(report.outcome()).problems(report, PrintableText(linkLibraryFile));
}

}  // namespace varnel
