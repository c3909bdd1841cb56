#include "job_steps.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>

#include "command_packets.h"
#include "image_file.h"
#include "link_binding.h"

namespace varnel {

namespace {

// The gauge holds 32-bit values; byte counts of the largest images do not fit.
int32_t GaugeValue(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// Releases, when the step ends however it ends, one load for every opening that succeeded.
class StepLink {
 public:
  explicit StepLink(FrontEnd& frontEnd) : frontEnd_(frontEnd) {}
  StepLink(const StepLink&) = delete;
  StepLink& operator=(const StepLink&) = delete;
  ~StepLink() {
    for (; openings_ > 0; --openings_) ReleaseLink(frontEnd_);
  }

  bool Open() {
    if (!OpenLink(frontEnd_)) return false;
    ++openings_;
    return true;
  }

 private:
  FrontEnd& frontEnd_;
  int openings_ = 0;
};

constexpr int32_t kPrepareParameter = 32;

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
  StepLink link(frontEnd);
  if (!link.Open()) return;
  frontEnd.AbortFlag = false;
  frontEnd.PacketStream().SetPosition(0);
  PutWordLE(frontEnd, view, value);
  FlushPacket(frontEnd, view);
}

void PrepareTarget(FrontEnd& frontEnd, JobView& view) {
  StepLink link(frontEnd);
  if (!link.Open()) return;
  frontEnd.AbortFlag = false;
  SendCommandWord(frontEnd, view, Command3Word(kPrepareParameter));
  SendCommandWord(frontEnd, view, kCommand2Word);
  SendCommandWord(frontEnd, view, Command3Word(kPrepareParameter));
}

void ProgramImage(FrontEnd& frontEnd, JobView& view, ByteStream& image) {
  frontEnd.AbortFlag = false;
  StepLink link(frontEnd);
  if (!link.Open()) return;

  const auto wordCount = static_cast<int32_t>(ImageWordCount(image));
  view.SetLabelText("Program...");
  ShowProgress(view, wordCount, 0, false);
  ByteStream& sentImage = frontEnd.SentImage();
  sentImage.Clear();
  frontEnd.JobWordCount = wordCount;
  SendProgramHeader(frontEnd, view, 0, static_cast<uint32_t>(wordCount));
  FlushPacket(frontEnd, view);
  ShowProgress(view, wordCount, 0, false);

  // The header went out alone, so every chunk starts a packet of its own.
  int64_t wordsSent = 0;
  std::array<uint8_t, kPacketSize> chunk;
  while (wordsSent < wordCount && !frontEnd.AbortFlag && image.Position() < image.Size()) {
    const int64_t fill = frontEnd.PacketStream().Position();
    const int64_t length =
        fill == 0 ? std::min<int64_t>(image.Remaining(), kPacketSize) : kPacketSize - fill;
    wordsSent += length / 4;
    const size_t got = image.Read(chunk.data(), static_cast<size_t>(length));
    sentImage.Write(chunk.data(), got);
    AppendToPacket(frontEnd, view, chunk.data(), static_cast<int32_t>(got));
    view.SetGaugeProgress(GaugeValue(wordsSent + 1));
    view.PumpMessages();
  }
  FlushPacket(frontEnd, view);
  ShowProgress(view, wordCount, GaugeValue(4 * static_cast<int64_t>(wordCount)), false);

  // Only a packet given up after its last attempt sets AbortFlag during this step; such an image
  // is incomplete on the chip whatever the closing check answers.
  const bool packetGivenUp = frontEnd.AbortFlag;
  const bool adapterAnswers = link.Open();
  if (adapterAnswers && !packetGivenUp) {
    frontEnd.AbortFlag = false;
    view.SetLabelText("Program OK!");
    frontEnd.LastJob.program = JobReport::ProgramResult::kOk;
  } else {
    frontEnd.AbortFlag = true;
    view.SetLabelText("Program fail!");
    frontEnd.LastJob.program = JobReport::ProgramResult::kFail;
  }
}

void VerifyImage(FrontEnd& frontEnd, JobView& view, int32_t wordCount) {
  if (wordCount == 0) return;
  StepLink link(frontEnd);
  if (!link.Open()) return;

  const int64_t byteTotal = 4 * static_cast<int64_t>(wordCount);
  JobReport::VerifyResult& result = frontEnd.LastJob.verify;
  result = JobReport::VerifyResult{};
  result.ran = true;
  result.byteTotal = byteTotal;
  view.SetLabelText("Verify...");
  frontEnd.AbortFlag = false;
  SendReadCommand(frontEnd, view, 0, static_cast<uint32_t>(wordCount));
  ShowProgress(view, GaugeValue(byteTotal), 0, false);

  ByteStream& sentImage = frontEnd.SentImage();
  sentImage.SetPosition(0);
  // Every packet read back is compared at once, so only the counts of the read-back are kept;
  // the bytes read beyond the image are never compared.
  int64_t readBackSize = 0;
  int64_t comparedCount = 0;
  std::array<uint8_t, kPacketSize> packet;
  while (readBackSize < byteTotal && !frontEnd.AbortFlag) {
    // A failed read sets AbortFlag, so it is never repeated; its buffer holds no data of this
    // read and is never compared.
    if (!LinkRead(frontEnd, packet.data(), kPacketSize)) break;
    readBackSize += kPacketSize;
    // The image bytes this packet covers, in one read rather than a call per byte: this runs
    // for every byte of every image.
    std::array<uint8_t, kPacketSize> sent;
    const size_t count = sentImage.Read(sent.data(), sent.size());
    for (size_t i = 0; i < count; ++i) {
      if (sent[i] == packet[i]) continue;
      if (!result.firstMismatch) {
        result.firstMismatch =
            JobReport::Mismatch{comparedCount + static_cast<int64_t>(i), sent[i], packet[i]};
      }
      ++result.mismatchCount;
      view.ShowMismatchCount(result.mismatchCount);
    }
    comparedCount += static_cast<int64_t>(count);
    view.SetGaugeProgress(GaugeValue(comparedCount + 1));
    view.PumpMessages();
  }
  // Stopped early (a failed read, or a read command given up): what was not read back cannot be
  // said to match.
  if (frontEnd.AbortFlag) {
    result.bytesNotReadBack = sentImage.Remaining();
    result.mismatchCount += result.bytesNotReadBack;
  }

  ShowProgress(view, GaugeValue(byteTotal), GaugeValue(byteTotal), true);
  if (result.mismatchCount != 0) {
    view.SetLabelText("Verify false! " + std::to_string(result.mismatchCount));
  } else {
    view.SetLabelText("Verify Successfully!");
  }
}

void FinishJob(FrontEnd& frontEnd, JobView& view) {
  StepLink link(frontEnd);
  if (!link.Open()) return;
  SendCommandWord(frontEnd, view, kFinishWord);
}

}  // namespace varnel
