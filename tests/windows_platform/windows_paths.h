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
