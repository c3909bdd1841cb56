// Text in the system's 8-bit code pages: file names in the ANSI code page (1252 under wine's
// default locale) and the console's own code page (437 and 850 on Western consoles).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "cli/image_watch.h"
#include "image/sha256.h"
#include "os/system_text.h"
#include "os/windows/code_page_windows.h"
#include "temp_folder.h"

namespace {

// "fw€.bin" as the command line hands it over in code page 1252.
constexpr char kEuroFileName[] = "fw\x80.bin";

TEST(CodePages, AFileNameOutsideAsciiIsWatchedAsTheLoaderOpenedIt) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  TempFolder folder;
  const std::string file = folder.Path().string() + "\\" + kEuroFileName;
  const HANDLE handle =
      CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(handle, "image", 5, &written, nullptr);
  CloseHandle(handle);

  const std::string content = "image";
  const varnel::cli::ImageWatch watch(
      file, 5, varnel::Sha256Hex(std::vector<uint8_t>(content.begin(), content.end())));
  EXPECT_EQ(watch.Change(), std::nullopt);
  EXPECT_EQ(varnel::SystemTextToUtf8(kEuroFileName), "fw\xE2\x82\xAC.bin");
}

TEST(CodePages, TheTallyShowsWhatTheCodePageCanShow) {
  const std::string tally = "chip 2: passed \xE2\x80\x94 2 passed, 0 failed";
  const std::wstring wide = varnel::WideFromCodePage(tally, CP_UTF8);
  struct Case {
    unsigned codePage;
    std::string shown;
  };
  for (const Case& c :
       {Case{437, "chip 2: passed - 2 passed, 0 failed"},
        Case{850, "chip 2: passed - 2 passed, 0 failed"},
        Case{1252, "chip 2: passed \x97 2 passed, 0 failed"}, Case{CP_UTF8, tally}}) {
    EXPECT_EQ(varnel::CodePageFromWide(wide, c.codePage), c.shown) << "code page " << c.codePage;
  }
  EXPECT_EQ(varnel::CodePageFromWide(L"\x2192 \xD83D\xDE00", 437), "? ?");
}

}  // namespace
