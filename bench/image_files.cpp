#include "image_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace bench {

ImageFiles::ImageFiles() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "varnel-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  folder_ = pattern;
}

ImageFiles::~ImageFiles() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ImageFiles::Image(std::size_t bytes) {
  const std::string path = folder_ + "/image-" + std::to_string(bytes) + ".bin";
  if (std::filesystem::exists(path)) return path;
  // Made a MiB at a time: a child's peak resident memory (ru_maxrss) starts from this process's
  // at the spawn, so a whole image held here would show in every job's figure.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint8_t> chunk;
  std::uint64_t state = 0x9E3779B97F4A7C15u ^ bytes;
  for (std::size_t done = 0; done < bytes; done += chunk.size()) {
    chunk.resize(std::min<std::size_t>(bytes - done, 1024 * 1024));
    for (std::uint8_t& byte : chunk) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    file.write(reinterpret_cast<const char*>(chunk.data()),
               static_cast<std::streamsize>(chunk.size()));
  }
  if (!file) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace bench
