#include "job/job_steps.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>

#include "image/image_file.h"
#include "job/command_packets.h"
#include "job/link_binding.h"
#include "job/outcome_texts.h"
#include "job/sent_image.h"

namespace varnel {

namespace {

// The gauge holds 32-bit values; byte counts of the largest images do not fit.
int32_t GaugeValue(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// How a step treats AbortFlag as it begins: the lead-in, preparation and verify steps clear it
// once their link is open; the program step clears it before it opens the link, so also when it
// cannot; the finish step leaves it as the verify pass left it.
enum class AbortFlagAtStart { kClearOnceOpen, kClearFirst, kKeep };

// The opening that every step shares: a step does nothing once a stop was asked for, nor when it
// cannot open the link. Every opening is recorded in LastJob. When the step ends, however it
// ends, one load is given back for every opening that succeeded.
class StepLink {
 public:
  StepLink(FrontEnd& frontEnd, JobStep step) : frontEnd_(frontEnd), step_(step) {}
  StepLink(const StepLink&) = delete;
  StepLink& operator=(const StepLink&) = delete;
  ~StepLink() {
    for (; openings_ > 0; --openings_) ReleaseLink(frontEnd_);
  }

  // True when the step may do its work; the step's record then tells that it opened.
  bool Begin(AbortFlagAtStart abortFlag) {
    if (frontEnd_.StopRequested()) return false;
    if (abortFlag == AbortFlagAtStart::kClearFirst) frontEnd_.AbortFlag = false;
    if (!Open()) return false;
    Record().opened = true;
    if (abortFlag == AbortFlagAtStart::kClearOnceOpen) frontEnd_.AbortFlag = false;
    return true;
  }

  // One more opening of the link within the step (the program step's closing check).
  bool Open() {
    const LinkOpening opening = OpenLink(frontEnd_);
    JobReport& report = frontEnd_.LastJob;
    report.linkLibraryError = opening.libraryError;
    if (!opening) {
      if (openings_ == 0) Record().openRefusal = opening.refusal;
      return false;
    }
    ++report.linkOpenings;
    ++openings_;
    return true;
  }

  JobReport::StepRecord& Record() { return frontEnd_.LastJob.Step(step_); }

 private:
  FrontEnd& frontEnd_;
  JobStep step_;
  int openings_ = 0;
};

constexpr int32_t kPrepareParameter = 32;

using Kind = PacketPlace::Kind;

// A send that leaves AbortFlag set has given its packet up after the last attempt; a stop request
// sets the flag too, but gives no packet up.
bool GivenUp(const FrontEnd& frontEnd) {
  return frontEnd.AbortFlag && !frontEnd.StopRequested();
}

// Records the first packet a step gave up; the step's later packets are dropped by the flag.
void NoteGivenUp(FrontEnd& frontEnd, JobStep step, PacketPlace place) {
  JobReport::StepRecord& record = frontEnd.LastJob.Step(step);
  if (!record.givenUp) record.givenUp = place;
}

int64_t PacketsFor(int64_t bytes, int64_t unit = kPacketSize) {
  return (bytes + unit - 1) / unit;
}

}  // namespace

void ShowProgress(JobView& view, int32_t maximum, int32_t progress, bool showHex) {
  view.SetGaugeMaxValue(maximum);
  view.SetGaugeProgress(progress);
  if (showHex) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(progress));
    view.SetLabelText(text);
  }
  view.PumpMessages();
}

void SendLeadIn(FrontEnd& frontEnd, JobView& view, uint32_t value) {
  StepLink link(frontEnd, JobStep::kLeadIn);
  if (!link.Begin(AbortFlagAtStart::kClearOnceOpen)) return;
  frontEnd.PacketStream().SetPosition(0);
  PutWordLE(frontEnd, view, value);
  FlushPacket(frontEnd, view);
  if (GivenUp(frontEnd)) NoteGivenUp(frontEnd, JobStep::kLeadIn, {Kind::kLeadIn});
  link.Record().complete = !frontEnd.AbortFlag;
}

void PrepareTarget(FrontEnd& frontEnd, JobView& view) {
  StepLink link(frontEnd, JobStep::kPrepareTarget);
  if (!link.Begin(AbortFlagAtStart::kClearOnceOpen)) return;
  const uint32_t words[] = {Command3Word(kPrepareParameter), kCommand2Word,
                            Command3Word(kPrepareParameter)};
  for (int packet = 1; packet <= 3; ++packet) {
    SendCommandWord(frontEnd, view, words[packet - 1]);
    if (GivenUp(frontEnd)) {
      NoteGivenUp(frontEnd, JobStep::kPrepareTarget, {Kind::kPreparation, packet});
    }
  }
  link.Record().complete = !frontEnd.AbortFlag;
}

void ProgramImage(FrontEnd& frontEnd, JobView& view, const ByteStream& image,
                  const SerialOverlay* serial) {
  StepLink link(frontEnd, JobStep::kProgramImage);
  if (!link.Begin(AbortFlagAtStart::kClearFirst)) return;
  JobReport& report = frontEnd.LastJob;

  SentImageRecord& sentImage = frontEnd.SentImage();
  sentImage.Start(image, serial);
  const auto wordCount = static_cast<int32_t>(PacketsFor(sentImage.Announced(), 4));
  view.SetLabelText("Program...");
  ShowProgress(view, wordCount, 0, false);
  frontEnd.JobWordCount = wordCount;
  report.verify.imageBytes = sentImage.Announced();
  SendProgramHeader(frontEnd, view, 0, static_cast<uint32_t>(wordCount));
  FlushPacket(frontEnd, view);
  if (GivenUp(frontEnd)) NoteGivenUp(frontEnd, JobStep::kProgramImage, {Kind::kProgramHeader});
  ShowProgress(view, wordCount, 0, false);

  // The header went out alone, so every chunk starts a packet of its own: a full chunk goes out
  // at once, the last short one with the flush after the loop.
  const int64_t announced = sentImage.Announced();
  const int64_t imagePackets = PacketsFor(announced);
  const auto noteImagePacketGivenUp = [&] {
    if (!GivenUp(frontEnd)) return;
    NoteGivenUp(frontEnd, JobStep::kProgramImage,
                {Kind::kImage, sentImage.Sent() / kPacketSize + 1, imagePackets});
  };
  int64_t wordsSent = 0;
  int64_t offset = 0;
  std::array<uint8_t, kPacketSize> chunk;
  while (wordsSent < wordCount && !frontEnd.AbortFlag && offset < announced) {
    const int64_t fill = frontEnd.PacketStream().Position();
    const int64_t length = std::min<int64_t>(announced - offset, kPacketSize - fill);
    wordsSent += length / 4;
    sentImage.CopyBytes(offset, length, chunk.data());
    offset += length;
    AppendToPacket(frontEnd, view, chunk.data(), static_cast<int32_t>(length));
    if (frontEnd.PacketStream().Position() == 0 && !frontEnd.AbortFlag) {
      sentImage.ConfirmSent(length);
    }
    noteImagePacketGivenUp();
    view.SetGaugeProgress(GaugeValue(wordsSent + 1));
    view.PumpMessages();
  }
  const int64_t pending = frontEnd.PacketStream().Position();
  FlushPacket(frontEnd, view);
  if (pending != 0 && !frontEnd.AbortFlag) sentImage.ConfirmSent(pending);
  noteImagePacketGivenUp();
  if (frontEnd.StopRequested()) {
    report.program = JobReport::ProgramResult::kInterrupted;
    return;
  }
  ShowProgress(view, wordCount, GaugeValue(4 * static_cast<int64_t>(wordCount)), false);

  // A packet given up in this step or in the lead-in or preparation leaves the chip without a
  // command it needed, whatever the closing check answers.
  const bool everyPacketWent = !frontEnd.AbortFlag;
  link.Record().complete = everyPacketWent;
  const bool earlierStepsComplete =
      report.Step(JobStep::kLeadIn).complete && report.Step(JobStep::kPrepareTarget).complete;
  const bool adapterAnswers = link.Open();
  if (!everyPacketWent || !earlierStepsComplete) {
    report.programFailure = JobReport::ProgramFailure::kPacketMissing;
  } else if (!adapterAnswers) {
    report.programFailure = JobReport::ProgramFailure::kClosingCheck;
  }
  if (report.programFailure == JobReport::ProgramFailure::kNone) {
    frontEnd.AbortFlag = false;
    view.SetLabelText("Program OK!");
    report.program = JobReport::ProgramResult::kOk;
  } else {
    frontEnd.AbortFlag = true;
    view.SetLabelText(TextOf(JobReport::Outcome::kProgramFailed).shortText);
    report.program = JobReport::ProgramResult::kFail;
  }
}

void VerifyImage(FrontEnd& frontEnd, JobView& view, int32_t wordCount) {
  if (wordCount == 0) return;
  StepLink link(frontEnd, JobStep::kVerifyImage);
  if (!link.Begin(AbortFlagAtStart::kClearOnceOpen)) return;
  JobReport::StepRecord& record = link.Record();

  const int64_t byteTotal = 4 * static_cast<int64_t>(wordCount);
  JobReport::VerifyResult& result = frontEnd.LastJob.verify;
  result.ran = true;
  result.byteTotal = byteTotal;
  view.SetLabelText("Verify...");
  SendReadCommand(frontEnd, view, 0, static_cast<uint32_t>(wordCount));
  if (GivenUp(frontEnd)) NoteGivenUp(frontEnd, JobStep::kVerifyImage, {Kind::kReadCommand});
  ShowProgress(view, GaugeValue(byteTotal), 0, false);

  // Every packet read back is compared at once with the image bytes it covers, so nothing of
  // the read-back is kept; the bytes read beyond the image are never compared. Image bytes that
  // the program pass never got out count as differing whatever the chip returns for them.
  const SentImageRecord& sentImage = frontEnd.SentImage();
  const int64_t announced = sentImage.Announced();
  const int64_t readBackPackets = PacketsFor(byteTotal);
  int64_t readBackSize = 0;
  int64_t comparedCount = 0;
  std::array<uint8_t, kPacketSize> packet;
  std::array<uint8_t, kPacketSize> expected;
  while (readBackSize < byteTotal && !frontEnd.AbortFlag) {
    // A failed read sets AbortFlag, so it is never repeated; its buffer holds no data of this
    // read and is never compared.
    if (!LinkRead(frontEnd, packet.data(), kPacketSize)) {
      NoteGivenUp(frontEnd, JobStep::kVerifyImage,
                  {Kind::kReadBack, readBackSize / kPacketSize + 1, readBackPackets});
      break;
    }
    readBackSize += kPacketSize;
    const int64_t coveredEnd = std::min(announced, readBackSize);
    const int64_t sentEnd = std::min(coveredEnd, sentImage.Sent());
    const int64_t packetStart = readBackSize - kPacketSize;
    if (sentEnd > comparedCount) {
      sentImage.CopyBytes(comparedCount, sentEnd - comparedCount,
                          expected.data() + (comparedCount - packetStart));
    }
    for (int64_t address = comparedCount; address < sentEnd; ++address) {
      const auto inPacket = static_cast<size_t>(address - packetStart);
      const uint8_t sent = expected[inPacket];
      const uint8_t readBack = packet[inPacket];
      if (sent == readBack) continue;
      if (!result.firstMismatch)
        result.firstMismatch = JobReport::Mismatch{address, sent, readBack};
      ++result.mismatchCount;
      view.ShowMismatchCount(result.mismatchCount);
    }
    const int64_t notSent = coveredEnd - std::max(comparedCount, sentEnd);
    if (notSent > 0) {
      result.bytesNotSent += notSent;
      result.mismatchCount += notSent;
      view.ShowMismatchCount(result.mismatchCount);
    }
    result.bytesCompared += std::max<int64_t>(sentEnd - comparedCount, 0);
    comparedCount = std::max(comparedCount, coveredEnd);
    view.SetGaugeProgress(GaugeValue(comparedCount + 1));
    view.PumpMessages();
  }
  // Stopped early (a failed read, a read command given up, a stop request): what was not read
  // back cannot be said to match.
  const bool stopped = frontEnd.StopRequested();
  record.complete = !frontEnd.AbortFlag && !stopped;
  if (!record.complete) {
    result.bytesNotReadBack = announced - comparedCount;
    result.mismatchCount += result.bytesNotReadBack;
  }
  if (stopped) return;

  ShowProgress(view, GaugeValue(byteTotal), GaugeValue(byteTotal), true);
  view.SetLabelText(result.mismatchCount != 0 ? VerifyFalseText(result.mismatchCount)
                                              : TextOf(JobReport::Outcome::kSuccess).shortText);
}

void FinishJob(FrontEnd& frontEnd, JobView& view) {
  StepLink link(frontEnd, JobStep::kFinishJob);
  if (!link.Begin(AbortFlagAtStart::kKeep)) return;
  // A flag left set by a stopped verify pass drops the finish packet before any attempt.
  const bool dropped = frontEnd.AbortFlag;
  SendCommandWord(frontEnd, view, kFinishWord);
  if (!dropped && GivenUp(frontEnd)) NoteGivenUp(frontEnd, JobStep::kFinishJob, {Kind::kFinish});
  link.Record().complete = !frontEnd.AbortFlag;
}

}  // namespace varnel
