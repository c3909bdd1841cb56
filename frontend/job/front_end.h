#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "image/byte_stream.h"
#include "job/job_report.h"
#include "job/sent_image.h"
#include "os/adapter_diagnosis.h"
#include "os/link_loader.h"

namespace varnel {

// The loaded link library: the file name it is loaded by and the handle of the last load.
struct LinkModuleState {
  std::string libraryFile;
  link_loader::ModuleHandle handle = nullptr;
  // Loads that OpenLink left in place when DeviceIni did not report success: the steps do not
  // give them back, the job does once its steps are over.
  int loadsKept = 0;
  // The adapter every opening of the running job asks for (DeviceIniById); empty: DeviceIni's
  // first adapter.
  std::string adapterId;
};

// How a job reaches the system's adapters: the lock it holds for all five steps (the location of
// the first adapter's lock, as AdapterJobLock takes it; a named adapter's lock is named after it)
// and the look at an adapter (by its ID, empty: any) that the link library did not get.
struct SystemAdapterAccess {
  std::string jobLockLocation;
  std::function<AdapterDiagnosis(const std::string& adapterId)> diagnose;
};

// The front end's shared state, one instance, owned by the window (or the command-line front end).
//
// Precondition for every job operation: the streams exist, from CreateStreams until
// DestroyStreams. The message pump runs inside a job, so a window that is asked to close while a
// job runs must defer DestroyStreams until RunJob has returned. The stream accessors throw
// std::logic_error rather than touch a destroyed stream.
class FrontEnd {
 public:
  // linkLibraryFile empty: the system's link library (link_loader::DefaultLinkLibraryName()).
  explicit FrontEnd(std::string linkLibraryFile = {});

  void CreateStreams();
  void DestroyStreams();
  bool StreamsExist() const { return packetStream_ && sentImage_; }

  ByteStream& PacketStream();
  SentImageRecord& SentImage();

  // The ID of the adapter the jobs run on (as ListAdapterIds names it); empty: the first one.
  std::string AdapterId;
  // Number of 32-bit words that the last program pass announced; the input of the verify pass.
  int32_t JobWordCount = 0;
  // Ends the send and read retry loops and the loops of the program and verify passes.
  bool AbortFlag = false;
  LinkModuleState LinkModule;
  // Filled by the job as it runs; RunJob starts it afresh.
  JobReport LastJob;
  // Set when the link library file is the system's, the one the ordinary search finds, by
  // whatever name it was given. Another one (the virtual adapter, a test fake) drives no adapter
  // of the system: its jobs take no lock, and no adapter is looked for among the system's devices
  // when it finds none.
  std::optional<SystemAdapterAccess> SystemAdapter;

  // Stops the running job as soon as it next looks: the loops end, the steps not yet begun are
  // skipped and LastJob tells kInterrupted. Safe to call from the message pump (never from a
  // signal handler: set a flag there and call this from the pump). signal: its number, or -1.
  void RequestStop(int signal);
  bool StopRequested() const { return LastJob.interruptedBySignal != 0; }

 private:
  std::unique_ptr<ByteStream> packetStream_;
  std::unique_ptr<SentImageRecord> sentImage_;
};

}  // namespace varnel
