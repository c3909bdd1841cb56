#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/loaded_image.h"

// The command lines a gang gives its workers (varnel-cli started again, or beside the window),
// which are part of the gang protocol: the worker's parser takes exactly these.
namespace varnel::gang {

// The options and the image of every job of a gang: the link library (`linkLibraryFile`, empty:
// the default), the format the gang read the image in and its SHA-256, so that a worker refuses
// a file that changed since the gang loaded it, then "--" and the image file.
std::vector<std::string> GangJobArguments(const std::string& linkLibraryFile,
                                          const LoadedImage& image, const std::string& imageFile);

// The options of one adapter's worker alone when the gang has a serial store: the store and the
// number reserved for its chip.
std::vector<std::string> GangSerialOptions(const std::string& storePath, uint64_t number);

// The whole command line of the worker that runs set `set`'s job on `adapterId`.
std::vector<std::string> GangJobWorkerArguments(int set, const std::string& adapterId,
                                                const std::vector<std::string>& adapterOptions,
                                                const std::vector<std::string>& jobArguments);

// The whole command line of the worker that lists the adapters.
std::vector<std::string> GangListerArguments(const std::string& linkLibraryFile);

}  // namespace varnel::gang
