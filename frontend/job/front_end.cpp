#include "job/front_end.h"

#include "os/adapter_job_lock.h"

#include <stdexcept>
#include <utility>

namespace varnel {

FrontEnd::FrontEnd(std::string linkLibraryFile) {
  if (linkLibraryFile.empty()) linkLibraryFile = link_loader::DefaultLinkLibraryName();
  if (link_loader::IsDefaultLinkLibrary(linkLibraryFile)) {
    SystemAdapter = SystemAdapterAccess{AdapterJobLock::DefaultLocation(), DiagnoseAdapter};
  }
  LinkModule.libraryFile = std::move(linkLibraryFile);
}

void FrontEnd::CreateStreams() {
  sent_image_ = std::make_unique<SentImageRecord>();
  packet_stream_ = std::make_unique<ByteStream>();
}

void FrontEnd::DestroyStreams() {
  sent_image_.reset();
  packet_stream_.reset();
}

ByteStream& FrontEnd::PacketStream() {
  if (!packet_stream_) throw std::logic_error("PacketStream used while it does not exist");
  return *packet_stream_;
}

SentImageRecord& FrontEnd::SentImage() {
  if (!sent_image_) throw std::logic_error("SentImage used while it does not exist");
  return *sent_image_;
}

void FrontEnd::RequestStop(int signal) {
  LastJob.interruptedBySignal = signal == 0 ? -1 : signal;
  AbortFlag = true;
}

}  // namespace varnel
