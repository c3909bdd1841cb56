#include "gang/gang_worker_command.h"

#include "gang/gang_protocol.h"

namespace varnel::gang {

std::vector<std::string> GangJobArguments(const std::string& linkLibraryFile,
                                          const LoadedImage& image, const std::string& imageFile) {
  std::vector<std::string> arguments;
  if (!linkLibraryFile.empty()) arguments.insert(arguments.end(), {"--link", linkLibraryFile});
  arguments.insert(arguments.end(), {"--format", ImageFormatName(image.format), "--expect-sha256",
                                     image.sha256, "--", imageFile});
  return arguments;
}

std::vector<std::string> GangSerialOptions(const std::string& storePath, uint64_t number) {
  return {"--serial", storePath, std::string(kSerialNumberOption) + "=" + std::to_string(number)};
}

std::vector<std::string> GangJobWorkerArguments(int set, const std::string& adapterId,
                                                const std::vector<std::string>& adapterOptions,
                                                const std::vector<std::string>& jobArguments) {
  std::vector<std::string> arguments{std::string(kGangWorkerOption) + "=" + std::to_string(set),
                                     "--adapter", adapterId};
  arguments.insert(arguments.end(), adapterOptions.begin(), adapterOptions.end());
  arguments.insert(arguments.end(), jobArguments.begin(), jobArguments.end());
  return arguments;
}

std::vector<std::string> GangListerArguments(const std::string& linkLibraryFile) {
  std::vector<std::string> arguments{std::string(kGangWorkerOption) + "=" + kGangListerValue};
  if (!linkLibraryFile.empty()) arguments.insert(arguments.end(), {"--link", linkLibraryFile});
  return arguments;
}

}  // namespace varnel::gang
