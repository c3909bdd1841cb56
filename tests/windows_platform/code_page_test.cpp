// Text between the system's UTF-16 and the program's UTF-8 (file names, exactly), and in the
// console's own code page (437 and 850 on Western consoles).
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "image/sha256.h"
#include "os/system_text.h"
#include "os/windows/code_page_windows.h"
#include "report/image_watch.h"
#include "temp_folder.h"

namespace {

// "fwＡ.bin" as the program holds it: in UTF-8, taken from the system's UTF-16. The watch must
// find the very file, not the "fwA.bin" that the ANSI code page's best fit would name.
TEST(CodePages, AFileNameOutsideTheCodePageIsWatchedAsTheLoaderOpenedIt) {
  TempFolder folder;
  const std::string file = folder.Path().string() + "\\fw\xEF\xBC\xA1.bin";
  std::ofstream(folder.Path() / L"fw\xFF21.bin", std::ios::binary) << "image";
  std::ofstream(folder.Path() / L"fwA.bin", std::ios::binary) << "other";

  const std::string content = "image";
  const varnel::ImageWatch watch(
      file, 5, varnel::Sha256Hex(std::vector<uint8_t>(content.begin(), content.end())));
  EXPECT_EQ(watch.Change(), std::nullopt);
  EXPECT_EQ(varnel::SystemPath(file), folder.Path() / L"fw\xFF21.bin");
}

// Names cross between UTF-16 and UTF-8 exactly, or not at all.
TEST(CodePages, ExactConversionsRefuseWhatTheyCannotCarry) {
  const struct {
    std::wstring wide;
    std::string utf8;
  } exact[] = {
      {L"fw.bin", "fw.bin"},
      {L"fw\xFF21", "fw\xEF\xBC\xA1"},
      {L"\x0100\x56FA", "\xC4\x80\xE5\x9B\xBA"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : exact) {
    EXPECT_EQ(varnel::ExactUtf8FromWide(c.wide), c.utf8);
    EXPECT_EQ(varnel::ExactWideFromUtf8(c.utf8), c.wide);
  }
  for (const std::wstring& wide :
       {std::wstring(L"a\xD800"), std::wstring(L"\xDC00") + L"b", std::wstring(L"\xDE00\xD83D")}) {
    EXPECT_EQ(varnel::ExactUtf8FromWide(wide), std::nullopt);
  }
  for (const std::string& utf8 :
       {std::string("\x80"), std::string("\xC0\xAF"), std::string("\xE0\x80\xAF"),
        std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80"), std::string("a\xE2\x82"),
        std::string("fw\x80.bin")}) {
    EXPECT_EQ(varnel::ExactWideFromUtf8(utf8), std::nullopt);
    EXPECT_EQ(varnel::WideFileName(utf8), L"");
  }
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
