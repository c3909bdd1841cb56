#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "byte_stream.h"
#include "job_report.h"
#include "link_loader.h"

namespace varnel {

// "libquorlink.so" on Linux, "Quorlink.dll" on Windows.
std::string DefaultLinkLibraryName();

// The loaded link library: the file name it is loaded by and the handle of the last load.
struct LinkModuleState {
  std::string libraryFile;
  link_loader::ModuleHandle handle = nullptr;
};

// The front end's shared state, one instance, owned by the window (or the command-line front end).
//
// Precondition for every job operation: the streams exist, from CreateStreams until
// DestroyStreams. The message pump runs inside a job, so a window that is asked to close while a
// job runs must defer DestroyStreams until RunJob has returned. The stream accessors throw
// std::logic_error rather than touch a destroyed stream.
class FrontEnd {
 public:
  explicit FrontEnd(std::string linkLibraryFile = DefaultLinkLibraryName());

  void CreateStreams();
  void DestroyStreams();
  bool StreamsExist() const { return packet_stream_ && sent_image_; }

  ByteStream& PacketStream();
  ByteStream& SentImage();

  // Number of 32-bit words that the last program pass announced; the input of the verify pass.
  int32_t JobWordCount = 0;
  // Ends the send and read retry loops and the loops of the program and verify passes.
  bool AbortFlag = false;
  LinkModuleState LinkModule;
  // Filled by the job as it runs; RunJob starts it afresh.
  JobReport LastJob;

 private:
  std::unique_ptr<ByteStream> packet_stream_;
  std::unique_ptr<ByteStream> sent_image_;
};

}  // namespace varnel
