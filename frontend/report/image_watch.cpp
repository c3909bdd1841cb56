#include "report/image_watch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "image/sha256.h"
#include "os/system_text.h"

namespace varnel {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The SHA-256 of the file's bytes, of no more than `expectedSize` + 1 of them: a file that has
// grown meanwhile then hashes differently without being read to its end.
std::optional<std::string> HashFile(const std::string& fileName, int64_t expectedSize) {
  std::unique_ptr<std::FILE, FileCloser> file(OpenSystemFile(fileName, "rb"));
  if (!file) return std::nullopt;
  Sha256 hash;
  std::vector<uint8_t> chunk(1 << 16);
  for (int64_t left = expectedSize + 1; left > 0;) {
    const size_t ask = static_cast<size_t>(std::min<int64_t>(left, chunk.size()));
    const size_t got = std::fread(chunk.data(), 1, ask, file.get());
    hash.Update(std::span(chunk.data(), got));
    left -= static_cast<int64_t>(got);
    if (got < ask) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  const Sha256::Digest digest = hash.Finish();
  return ToHex(digest);
}

}  // namespace

std::optional<std::string> ImageWatch::Change() const {
  // The file by the very name the loader opened it with (see SystemPath).
  const std::filesystem::path path = SystemPath(fileName_);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return "it is gone";
  if (!std::filesystem::is_regular_file(status)) return "it is no longer a regular file";
  const auto size = std::filesystem::file_size(path, error);
  if (error) return "it cannot be read";
  if (static_cast<int64_t>(size) != fileSize_) {
    return "its size went from " + std::to_string(fileSize_) + " to " + std::to_string(size) +
           " bytes";
  }
  const auto sha256 = HashFile(fileName_, fileSize_);
  if (!sha256) return "it cannot be read";
  if (*sha256 != fileSha256_) return "its content differs";
  return std::nullopt;
}

}  // namespace varnel
