#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

// A build path (as CMake gives it, with forward slashes) in the system's own form.
inline std::filesystem::path WindowsPath(const std::string& buildPath) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(buildPath.c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return std::filesystem::path(buildPath);
  return std::filesystem::path(full);
}

// A fresh folder under the system's temporary folder, removed with its contents afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int made = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("varnel-windows-test-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(++made));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};
