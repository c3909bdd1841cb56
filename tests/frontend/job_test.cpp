/*
 * Runs whole programming jobs against a fake link library and checks the packets sent, the labels
 * and gauge steps shown, and the report left in LastJob. A job loads its file, sends four
 * preparation packets in two steps, programs the image, verifies it by reading it back, and sends
 * a finish packet. The fixture's fake and front end name the same library, so what a test scripts
 * through the fake is what the job meets. Derived fixtures add a lock file and a scripted adapter
 * diagnosis, or table parameters.
 */
#include "job/job.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_link_client.h"
#include "os/adapter_job_lock.h"
#include "packet_bytes.h"
#include "recording_view.h"
#include "temp_folder.h"
#include "varnel_error.h"

namespace {

using Packets = std::vector<std::vector<uint8_t>>;
using Texts = std::vector<std::string>;

class Job : public testing::Test {
 protected:
  // Runs before every test, as the jobs work on the front end's streams.
  Job() { frontEnd.CreateStreams(); }

  void Run(const std::string& file) { varnel::LoadAndRunJob(frontEnd, view, file); }

  FakeLinkClient fake{FAKE_LINK_RECORDING};
  varnel::FrontEnd frontEnd{FAKE_LINK_RECORDING};
  RecordingView view;
  TempFolder folder;
};

const std::vector<uint8_t> kLeadIn = FilledPacket({0, 0, 0, 0});
const std::vector<uint8_t> kCommand3 = FilledPacket({0x30, 0x20, 0, 0});
const std::vector<uint8_t> kCommand2 = FilledPacket({0x20, 0, 0, 0});
const std::vector<uint8_t> kFinish = FilledPacket({0x80, 0, 0, 0});

std::vector<uint8_t> Header(uint8_t opcodeByte, uint32_t words) {
  // The packet carries the word count less one, low byte first: 25 words go out as 18 00 00 00.
  // Zero words wrap round to FF FF FF FF, which is what the empty image test expects.
  const uint32_t count = words - 1;
  return FilledPacket({opcodeByte, 0, 0, 0, static_cast<uint8_t>(count),
                       static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
                       static_cast<uint8_t>(count >> 24)});
}

// The image cut into packets, the last one filled with 0xFF.
Packets ImagePackets(const std::vector<uint8_t>& image) {
  Packets packets;
  // An empty image yields no packets at all.
  for (size_t offset = 0; offset < image.size(); offset += 64) {
    packets.push_back(FilledPacket(std::vector<uint8_t>(
        image.begin() + static_cast<std::ptrdiff_t>(offset),
        image.begin() + static_cast<std::ptrdiff_t>(std::min(offset + 64, image.size())))));
  }
  return packets;
}

Packets Concat(std::initializer_list<Packets> parts) {
  Packets all;
  for (const Packets& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(Job, HundredByteImageGoesOutByteExact) {
  const auto image = ImageBytes(100);
  Run(folder.Write("x.bin", image));

  // The header with 0x10 announces the image packets that follow; the one with 0x00 is the command
  // to read the same number of words back.
  EXPECT_EQ(fake.SentPackets(),
            Concat({{kLeadIn, kCommand3, kCommand2, kCommand3, Header(0x10, 25)},
                    ImagePackets(image),
                    {Header(0x00, 25), kFinish}}));
  // One call opens each of the five steps, and the program step makes one more as its closing
  // check. The scripts further down count on this order: two preparation steps, program, closing
  // check, verify, finish.
  EXPECT_EQ(fake.DeviceIniCalls(), 6);
  ASSERT_EQ(fake.ReadCalls(), 2);
  // Reads are always whole packets: the second brings 64 bytes although only 36 belong to the
  // image.
  EXPECT_EQ(fake.ReadCallLength(0), 64);
  EXPECT_EQ(fake.ReadCallLength(1), 64);
  // The second number of a pair stays within the maximum set before it. Programming counts words
  // and verifying counts bytes, each reporting one more than is done: 17 after 16 words, 65 after
  // 64 bytes, and 101 is held at 100.
  EXPECT_EQ(view.gaugeEvents,
            Texts({"max 25", "progress 0=0", "max 25", "progress 0=0", "progress 17=17",
                   "progress 26=25", "max 25", "progress 100=25", "max 100", "progress 0=0",
                   "progress 65=65", "progress 101=100", "max 100", "progress 100=100"}));
  // The third-last kind of label is the byte total in hex, 25 words of 4 bytes being 0x64.
  EXPECT_EQ(view.labels,
            Texts({"Program...", "Program OK!", "Verify...", "000064", "Verify Successfully!"}));
  EXPECT_EQ(frontEnd.LastJob.outcome(), varnel::JobReport::Outcome::kSuccess);
  EXPECT_EQ(frontEnd.LastJob.verify.imageBytes, 100);
  EXPECT_EQ(frontEnd.LastJob.verify.bytesCompared, 100);
  EXPECT_EQ(frontEnd.JobWordCount, 25);
  EXPECT_FALSE(frontEnd.AbortFlag);
  // The packet stream is left rewound.
  EXPECT_EQ(frontEnd.PacketStream().Position(), 0);
}

struct SizeCase {
  size_t size;
  uint32_t words;
  int reads;
  // Comes from whole words, not from the file size: 65 bytes make 17 words, 68 bytes, hence
  // "000044" and two reads.
  const char* hexTotal;
};

class JobImageSize : public Job, public testing::WithParamInterface<SizeCase> {};

TEST_P(JobImageSize, SendsTheImageInPacketsAndReadsItBack) {
  const SizeCase& c = GetParam();
  const auto image = ImageBytes(c.size);
  Run(folder.Write("image.bin", image));

  EXPECT_EQ(fake.SentPackets(),
            Concat({{kLeadIn, kCommand3, kCommand2, kCommand3, Header(0x10, c.words)},
                    ImagePackets(image),
                    {Header(0x00, c.words), kFinish}}));
  EXPECT_EQ(fake.ReadCalls(), c.reads);
  EXPECT_EQ(view.labels,
            Texts({"Program...", "Program OK!", "Verify...", c.hexTotal, "Verify Successfully!"}));
  EXPECT_EQ(frontEnd.LastJob.verify.byteTotal, 4 * c.words);
}

INSTANTIATE_TEST_SUITE_P(Sizes, JobImageSize,
                         testing::Values(SizeCase{5, 2, 1, "000008"}, SizeCase{64, 16, 1, "000040"},
                                         SizeCase{65, 17, 2, "000044"},
                                         SizeCase{1000, 250, 16, "0003E8"}));

// Nothing to verify: no read command, the label keeps the program result.
TEST_F(Job, EmptyImageIsAnnouncedButNotVerified) {
  for (const auto& [name, bytes] :
       {std::pair{"empty.bin", std::vector<uint8_t>{}}, std::pair{"header.obj", ImageBytes(256)}}) {
    // The fake and the view collect across jobs, so both are emptied to make the checks cover one
    // job only.
    fake.Reset();
    view.labels.clear();
    Run(folder.Write(name, bytes));
    EXPECT_EQ(fake.SentPackets(),
              Packets({kLeadIn, kCommand3, kCommand2, kCommand3, Header(0x10, 0), kFinish}))
        << name;
    // One call fewer than a full job, as the verify step is left out.
    EXPECT_EQ(fake.DeviceIniCalls(), 5) << name;
    EXPECT_EQ(fake.ReadCalls(), 0) << name;
    EXPECT_EQ(view.labels, Texts({"Program...", "Program OK!"})) << name;
  }
}

TEST_F(Job, ObjectFileIsSentFromByte256) {
  const auto file = ImageBytes(256 + 70, 9);
  Run(folder.Write("IMAGE.OBJ", file));
  const std::vector<uint8_t> image(file.begin() + 256, file.end());
  const Packets sent = fake.SentPackets();
  ASSERT_EQ(sent.size(), 9u);
  // 70 bytes after the first 256 make 18 words and two packets.
  EXPECT_EQ(sent[4], Header(0x10, 18));
  EXPECT_EQ(Packets(sent.begin() + 5, sent.begin() + 7), ImagePackets(image));
  EXPECT_EQ(view.labels.back(), "Verify Successfully!");
}

struct MismatchCase {
  const char* name;
  // Lets the test framework print the case by its name instead of as raw bytes.
  friend void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }
  long long corruptAddress;
  Texts verifyLabels;
  bool mismatch;
};

class JobMismatch : public Job, public testing::WithParamInterface<MismatchCase> {};

// Only the image's own bytes are compared; the padding read beyond them is not.
TEST_P(JobMismatch, CountsDifferingImageBytes) {
  const MismatchCase& c = GetParam();
  // The fake returns this byte with all its bits inverted, so it differs whatever its value is.
  fake.CorruptReadBack(c.corruptAddress);
  const auto image = ImageBytes(100);
  Run(folder.Write("x.bin", image));

  // Skips the two labels of the program step.
  EXPECT_EQ(Texts(view.labels.begin() + 2, view.labels.end()), c.verifyLabels);
  const auto& verify = frontEnd.LastJob.verify;
  ASSERT_EQ(verify.firstMismatch.has_value(), c.mismatch);
  if (c.mismatch) {
    EXPECT_EQ(verify.firstMismatch->address, c.corruptAddress);
    EXPECT_EQ(verify.firstMismatch->sent, image[c.corruptAddress]);
    EXPECT_EQ(verify.firstMismatch->readBack, image[c.corruptAddress] ^ 0xFF);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, JobMismatch,
    testing::Values(
        MismatchCase{"first_byte", 0, {"Verify...", "1", "000064", "Verify false! 1"}, true},
        MismatchCase{"last_image_byte", 99, {"Verify...", "1", "000064", "Verify false! 1"}, true},
        MismatchCase{
            "beyond_the_image", 100, {"Verify...", "000064", "Verify Successfully!"}, false}),
    [](const testing::TestParamInfo<MismatchCase>& info) { return info.param.name; });

TEST_F(Job, RunningMismatchCountFollowsEveryDifference) {
  // One address in the first packet and two in the second, so the count must carry on from packet
  // to packet. The calls add up rather than replace each other.
  for (long long address : {3, 64, 98}) fake.CorruptReadBack(address);
  Run(folder.Write("x.bin", ImageBytes(100)));
  EXPECT_EQ(Texts(view.labels.begin() + 2, view.labels.end()),
            Texts({"Verify...", "1", "2", "3", "000064", "Verify false! 3"}));
  EXPECT_EQ(frontEnd.LastJob.verify.firstMismatch->address, 3);
  EXPECT_EQ(frontEnd.LastJob.outcome(), varnel::JobReport::Outcome::kVerifyFailed);
}

TEST_F(Job, WithoutAdapterNothingIsSentOrShown) {
  // The first library cannot be loaded; the second loads, but its adapter is never found.
  for (const char* library : {"/nonexistent/libquorlink.so", FAKE_LINK_RECORDING}) {
    varnel::FrontEnd noAdapter(library);
    noAdapter.CreateStreams();
    fake.Reset();
    fake.ScriptDeviceIni("0000000");
    varnel::LoadAndRunJob(noAdapter, view, folder.Write("x.bin", ImageBytes(100)));
    EXPECT_EQ(fake.WriteCalls(), 0);
    EXPECT_EQ(noAdapter.LastJob.linkOpenings, 0);
  }
  // Counts the second library's job only, since the fake is reset at the start of each round.
  EXPECT_EQ(fake.DeviceIniCalls(), 4);  // every step but the verify pass, which has no image
  EXPECT_TRUE(view.labels.empty());
  EXPECT_TRUE(view.gaugeEvents.empty());
}

// The system's adapter, played by the fake library: a lock file of the test's own and a
// scripted look at the adapter after a failed discovery.
class SystemAdapterJob : public Job {
 protected:
  using Outcome = varnel::JobReport::Outcome;
  using Finding = varnel::AdapterDiagnosis::Finding;

  SystemAdapterJob() {
    // The lambda reads diagnosis when it is called, so a test can change the answer between two
    // jobs.
    frontEnd.SystemAdapter = varnel::SystemAdapterAccess{lockFile, [this](const std::string&) {
                                                           ++diagnoses;
                                                           // Summed over all calls, so that a load still held
                                                           // at any of them shows in the total.
                                                           loadsKeptAtDiagnosis +=
                                                               frontEnd.LinkModule.loadsKept;
                                                           return diagnosis;
                                                         }};
  }

  const std::string lockFile = folder.File("adapter.lock");
  varnel::AdapterDiagnosis diagnosis;
  int diagnoses = 0;
  // The look at the adapter comes once the library's loads are given back, so that it never
  // meets this process's own hold on the adapter's nodes.
  int loadsKeptAtDiagnosis = 0;
};

TEST_F(SystemAdapterJob, HoldsTheAdapterForAllFiveStepsAndLetsGoAfterwards) {
  std::vector<varnel::AdapterJobLock::State> seenByOthers;
  // Called while the job is running. Only the first call tries the lock, and it is refused
  // although it comes from the same process.
  view.onPump = [&] {
    if (seenByOthers.empty()) seenByOthers.push_back(varnel::AdapterJobLock(lockFile).state());
  };
  Run(folder.Write("x.bin", ImageBytes(100)));
  EXPECT_EQ(frontEnd.LastJob.outcome(), Outcome::kSuccess);
  EXPECT_EQ(seenByOthers, std::vector{varnel::AdapterJobLock::State::kBusy});
  // The same attempt after the job succeeds, which shows that the lock was given back.
  EXPECT_EQ(varnel::AdapterJobLock(lockFile).state(), varnel::AdapterJobLock::State::kHeld);
  EXPECT_EQ(diagnoses, 0) << "an adapter that was found needs no explaining";
}

TEST_F(SystemAdapterJob, ASecondJobFindsTheAdapterBusyAndSendsNothing) {
  // Has to stay alive during Run, as the other job's hold on the adapter.
  const varnel::AdapterJobLock running(lockFile);
  ASSERT_EQ(running.state(), varnel::AdapterJobLock::State::kHeld);
  Run(folder.Write("x.bin", ImageBytes(100)));
  EXPECT_EQ(frontEnd.LastJob.outcome(), Outcome::kAdapterBusy);
  EXPECT_EQ(frontEnd.LastJob.adapterBusyDetail, "another job holds " + lockFile);
  EXPECT_EQ(fake.DeviceIniCalls(), 0);
  EXPECT_EQ(fake.WriteCalls(), 0);
  EXPECT_TRUE(view.labels.empty());
}

// A lock file that cannot be made refuses no job, and still lets no second job in.
TEST_F(SystemAdapterJob, ALockFileThatCannotBeMadeRefusesNoJobAndStillKeepsJobsApart) {
  // Nothing creates the folder "missing", so no file can be made at this path.
  const std::string unusable = folder.File("missing/adapter.lock");
  frontEnd.SystemAdapter->jobLockLocation = unusable;
  std::vector<varnel::AdapterJobLock::State> seenByOthers;
  view.onPump = [&] {
    if (seenByOthers.empty()) seenByOthers.push_back(varnel::AdapterJobLock(unusable).state());
  };
  Run(folder.Write("x.bin", ImageBytes(100)));
  EXPECT_EQ(frontEnd.LastJob.outcome(), Outcome::kSuccess);
  EXPECT_EQ(seenByOthers, std::vector{varnel::AdapterJobLock::State::kBusy});
}

TEST_F(SystemAdapterJob, AnAdapterNotFoundIsExplainedWhenItIsThereButCannotBeHad) {
  const struct {
    varnel::AdapterDiagnosis diagnosis;
    Outcome outcome;
  } cases[] = {
      {{Finding::kNotAccessible, "/dev/hidraw3", "Permission denied"},
       Outcome::kAdapterNotAccessible},
      {{Finding::kBusy, "/dev/hidraw4", ""}, Outcome::kAdapterBusy},
      {{Finding::kNoAdapter, "", ""}, Outcome::kNoAdapter},
      // There and free: the link library found it, and the adapter refused the reset.
      {{Finding::kAvailable, "", ""}, Outcome::kAdapterResetRefused},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.diagnosis.node);
    fake.Reset();
    fake.ScriptDeviceIni("0000000");
    diagnosis = item.diagnosis;
    Run(folder.Write("x.bin", ImageBytes(100)));
    EXPECT_EQ(frontEnd.LastJob.outcome(), item.outcome);
    EXPECT_EQ(fake.WriteCalls(), 0);
  }
  // The first case named a node; it must not linger in the reports of the later jobs.
  EXPECT_EQ(frontEnd.LastJob.inaccessibleAdapterNode, "");
  // One look for each job, although several steps of the same job fail to find the adapter.
  EXPECT_EQ(diagnoses, 4);
  EXPECT_EQ(loadsKeptAtDiagnosis, 0);
  EXPECT_EQ(frontEnd.LinkModule.loadsKept, 0);
}

TEST(SystemAdapter, IsTheOneOfTheLinkLibraryFoundByTheOrdinarySearch) {
  EXPECT_TRUE(varnel::FrontEnd().SystemAdapter.has_value());
  // A front end given a library of its own has no system adapter, so the plain fixture takes no
  // lock and SystemAdapterJob has to set one.
  EXPECT_FALSE(varnel::FrontEnd(FAKE_LINK_RECORDING).SystemAdapter.has_value());
}

struct ReadFailureCase {
  const char* name;
  friend void PrintTo(const ReadFailureCase& c, std::ostream* os) { *os << c.name; }
  // One character answers one call: 1 succeeds, 0 fails, x raises an error.
  const char* writeScript;
  const char* readScript;
  const char* result;
  // The image bytes no successful read delivered: with "10" the first 64 arrive and 36 of the 100
  // are missing.
  int64_t notReadBack;
};

class JobReadFailure : public Job, public testing::WithParamInterface<ReadFailureCase> {};

// A failed read is never compared; what was not read back counts as differing, and the flag
// left behind keeps the finish packet from going out.
TEST_P(JobReadFailure, StopsTheVerifyPassAndCountsWhatIsMissing) {
  fake.ScriptWrites(GetParam().writeScript);
  fake.ScriptReads(GetParam().readScript);
  Run(folder.Write("x.bin", ImageBytes(100)));
  EXPECT_EQ(view.labels,
            Texts({"Program...", "Program OK!", "Verify...", "000064", GetParam().result}));
  EXPECT_EQ(frontEnd.LastJob.verify.bytesNotReadBack, GetParam().notReadBack);
  // The gauge still ends full, so it does not tell success from failure.
  EXPECT_EQ(view.gaugeEvents.back(), "progress 100=100");
  EXPECT_TRUE(frontEnd.AbortFlag);
  EXPECT_NE(fake.SentPackets().back(), kFinish);
  // The finishing step still opens the link; only its packet is held back.
  EXPECT_EQ(fake.DeviceIniCalls(), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, JobReadFailure,
    testing::Values(ReadFailureCase{"first_read", "", "0", "Verify false! 100", 100},
                    ReadFailureCase{"second_read", "", "10", "Verify false! 36", 36},
                    ReadFailureCase{"read_raising", "", "1x", "Verify false! 36", 36},
                    // Lead-in, preparation, header and two image packets go through; the read
                    // command is refused three times.
                    ReadFailureCase{"read_command_given_up", "1111111000", "", "Verify false! 100",
                                    100}),
    [](const testing::TestParamInfo<ReadFailureCase>& info) { return info.param.name; });

// A stop during the verify pass ends the job as interrupted; the bytes it never read back are
// not confirmed, so the record must not read as a complete comparison.
TEST_F(Job, StopDuringTheVerifyPassCountsWhatWasNotReadBack) {
  view.onPump = [&] {
    // The size is tested first because the label is reached by index. The last condition lets the
    // first packet be compared, so the stop falls between the two reads.
    if (view.labels.size() >= 3 && view.labels[2] == "Verify..." &&
        frontEnd.LastJob.verify.bytesCompared > 0) {
      frontEnd.RequestStop(2);
    }
  };
  Run(folder.Write("x.bin", ImageBytes(100)));
  const varnel::JobReport& report = frontEnd.LastJob;
  EXPECT_EQ(report.outcome(), varnel::JobReport::Outcome::kInterrupted);
  EXPECT_FALSE(report.Step(varnel::JobStep::kVerifyImage).complete);
  EXPECT_EQ(report.verify.bytesCompared, 64);
  EXPECT_EQ(report.verify.bytesNotReadBack, 36);
  // All 64 bytes read back were equal; the count consists of the 36 missing ones alone.
  EXPECT_EQ(report.verify.mismatchCount, 36);
}

TEST_F(Job, FailedClosingCheckStillVerifies) {
  // The fourth call, the program step's closing check, fails. Calls beyond the end of the script
  // succeed, as the finish packet shows.
  fake.ScriptDeviceIni("11101");
  Run(folder.Write("x.bin", ImageBytes(100)));
  EXPECT_EQ(view.labels,
            Texts({"Program...", "Program fail!", "Verify...", "000064", "Verify Successfully!"}));
  EXPECT_EQ(fake.SentPackets().back(), kFinish);
}

// Only this job's image is ever verified: with the program step unable to reach the adapter,
// the previous job's image is not checked against what is now in the socket.
TEST_F(Job, ProgramStepWithoutLinkVerifiesNothing) {
  Run(folder.Write("x.bin", ImageBytes(100)));
  // The script is counted from the fake's first call, not from here: the six ones stand for the
  // calls the first job has made. Of the second job's calls the first two succeed and the third,
  // which opens the program step, fails.
  fake.ScriptDeviceIni(std::string(6, '1') + "110");
  view.labels.clear();
  const int writesBefore = fake.WriteCalls();
  Run(folder.Write("x.bin", ImageBytes(100)));

  const Packets sent = fake.SentPackets();
  // Leaves out the first job's packets. Preparation and finish still go out, but no header, image
  // or read command.
  EXPECT_EQ(Packets(sent.begin() + writesBefore, sent.end()),
            Packets({kLeadIn, kCommand3, kCommand2, kCommand3, kFinish}));
  EXPECT_TRUE(view.labels.empty());
  EXPECT_EQ(fake.ReadCalls(), 2);  // the first job's only
  EXPECT_FALSE(frontEnd.LastJob.verify.ran);
  EXPECT_EQ(frontEnd.LastJob.outcome(), varnel::JobReport::Outcome::kNoAdapter);
}

TEST_F(Job, UnloadableFileEndsTheJobBeforeAnyStep) {
  // Makes "folder" exist as a folder, which is then offered as an image.
  folder.Write("folder/x.bin", {});
  for (const std::string& file : {folder.File("missing.bin"), folder.File("folder"),
                                  folder.Write("short.obj", ImageBytes(100))}) {
    EXPECT_THROW(Run(file), varnel::VarnelError) << file;
  }
  EXPECT_EQ(fake.DeviceIniCalls(), 0);
  EXPECT_EQ(fake.WriteCalls(), 0);
}

TEST_F(Job, ErrorRaisedByDeviceIniEndsTheJobWhereItHappens) {
  // The third call opens the program step, after both preparation steps are done.
  fake.ScriptDeviceIni("11x");
  EXPECT_THROW(Run(folder.Write("x.bin", ImageBytes(100))), std::runtime_error);
  EXPECT_EQ(fake.DeviceIniCalls(), 3);
  // The four preparation packets. The error leaves the job at once, so no finish packet follows.
  EXPECT_EQ(fake.WriteCalls(), 4);
}

}  // namespace
