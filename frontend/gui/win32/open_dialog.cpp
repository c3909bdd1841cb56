#include "open_dialog.h"

#include <algorithm>
#include <cstring>

#include "varnel_error.h"

namespace varnel {
namespace {

// Room for the longest path Windows accepts.
constexpr size_t kFileNameRoom = 32768;

}  // namespace

OpenDialog::OpenDialog(HWND owner, const OpenDialogPreset& preset)
    : initial_folder_(preset.initial_folder),
      file_name_(std::max(kFileNameRoom, preset.file_name.size() + 1), '\0') {
  // "description\0pattern\0" per entry, ended by an empty entry.
  for (const FileTypeFilter& entry : preset.filters) {
    filter_ += entry.description;
    filter_ += '\0';
    filter_ += entry.pattern;
    filter_ += '\0';
  }
  filter_ += '\0';
  std::memcpy(file_name_.data(), preset.file_name.data(), preset.file_name.size());

  fields_.lStructSize = sizeof fields_;
  fields_.hwndOwner = owner;
  fields_.lpstrFilter = filter_.c_str();
  fields_.nFilterIndex = static_cast<DWORD>(preset.selected_filter + 1);
  fields_.lpstrFile = file_name_.data();
  fields_.nMaxFile = static_cast<DWORD>(file_name_.size());
  fields_.lpstrInitialDir = initial_folder_.empty() ? nullptr : initial_folder_.c_str();
  // A typed name of a file that does not exist is taken (the job then reports it); the
  // read-only box is hidden, the dialog can be resized, and the process's current folder stays
  // as it was.
  fields_.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
}

std::optional<std::string> OpenDialog::Show() {
  if (GetOpenFileNameA(&fields_)) return std::string(file_name_.data());
  const DWORD error = CommDlgExtendedError();
  if (error == 0) return std::nullopt;
  throw VarnelError("The file dialog could not be shown (error " + std::to_string(error) + ")");
}

}  // namespace varnel
