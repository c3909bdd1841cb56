/*
 * Settles which link library the jobs load and owns their two streams, which the accessors hand
 * out only between CreateStreams and DestroyStreams.
 */
#include "job/front_end.h"

#include "os/adapter_job_lock.h"

#include <stdexcept>
#include <utility>

namespace varnel {

FrontEnd::FrontEnd(std::string linkLibraryFile) {
  if (linkLibraryFile.empty()) linkLibraryFile = link_loader::DefaultLinkLibraryName();
  // Tested before the move below, which leaves linkLibraryFile with no value to rely on.
  if (link_loader::IsDefaultLinkLibrary(linkLibraryFile)) {
    SystemAdapter = SystemAdapterAccess{AdapterJobLock::DefaultLocation(), DiagnoseAdapter};
  }
  LinkModule.libraryFile = std::move(linkLibraryFile);
}

void FrontEnd::CreateStreams() {
  sentImage_ = std::make_unique<SentImageRecord>();
  packetStream_ = std::make_unique<ByteStream>();
}

void FrontEnd::DestroyStreams() {
  sentImage_.reset();
  packetStream_.reset();
}

ByteStream& FrontEnd::PacketStream() {
  if (!packetStream_) throw std::logic_error("PacketStream used while it does not exist");
  return *packetStream_;
}

SentImageRecord& FrontEnd::SentImage() {
  if (!sentImage_) throw std::logic_error("SentImage used while it does not exist");
  return *sentImage_;
}

void FrontEnd::RequestStop(int signal) {
  // A signal of 0 is stored as -1, because StopRequested reads 0 as no stop.
  LastJob.interruptedBySignal = signal == 0 ? -1 : signal;
  // Ends the running loops; steps may clear this flag, but not the stored signal.
  AbortFlag = true;
}

}  // namespace varnel
