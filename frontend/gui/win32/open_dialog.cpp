#include "open_dialog.h"

#include <algorithm>

#include "os/windows/code_page_windows.h"
#include "varnel_error.h"

namespace varnel {
namespace {

// Room for the longest path Windows accepts.
constexpr size_t kFileNameRoom = 32768;

}  // namespace

OpenDialog::OpenDialog(HWND owner, const OpenDialogPreset& preset)
    : initialFolder_(WideFileName(preset.initialFolder)) {
  // "description\0pattern\0" per entry, ended by an empty entry.
  for (const FileTypeFilter& entry : preset.filters) {
    filter_ += WideFromCodePage(entry.description, CP_UTF8);
    filter_ += L'\0';
    filter_ += WideFromCodePage(entry.pattern, CP_UTF8);
    filter_ += L'\0';
  }
  filter_ += L'\0';
  const std::wstring wideName = WideFileName(preset.fileName);
  fileName_.assign(std::max(kFileNameRoom, wideName.size() + 1), L'\0');
  std::copy(wideName.begin(), wideName.end(), fileName_.begin());

  fields_.lStructSize = sizeof fields_;
  fields_.hwndOwner = owner;
  fields_.lpstrFilter = filter_.c_str();
  fields_.nFilterIndex = static_cast<DWORD>(preset.selectedFilter + 1);
  fields_.lpstrFile = fileName_.data();
  fields_.nMaxFile = static_cast<DWORD>(fileName_.size());
  fields_.lpstrInitialDir = initialFolder_.empty() ? nullptr : initialFolder_.c_str();
  // A typed name of a file that does not exist is taken (the job then reports it); the
  // read-only box is hidden, the dialog can be resized, and the process's current folder stays
  // as it was.
  fields_.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
}

std::optional<std::string> OpenDialog::Show() {
  if (GetOpenFileNameW(&fields_)) {
    // What the dialog returns is UTF-16 from the system; a stray surrogate in it names no file
    // that an exact conversion could reach.
    const std::optional<std::string> chosen = ExactUtf8FromWide(fileName_.data());
    if (!chosen) throw VarnelError("The chosen file's name cannot be passed on exactly");
    return chosen;
  }
  const DWORD error = CommDlgExtendedError();
  if (error == 0) return std::nullopt;
  throw VarnelError("The file dialog could not be shown (error " + std::to_string(error) + ")");
}

}  // namespace varnel
