// The wide command line split as the C runtime splits it: what the gang's workers and a shortcut
// hand over must arrive as the same arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/windows/command_line_split_windows.h"

namespace {

TEST(CommandLineSplit, FollowsTheRuntimesQuotingRules) {
  const struct {
    const wchar_t* line;
    std::vector<std::wstring> arguments;
  } cases[] = {
      {L"prog", {L"prog"}},
      {L"\"C:\\My Programs\\prog.exe\"  a\tb ", {L"C:\\My Programs\\prog.exe", L"a", L"b"}},
      {L"prog \"fw\xFF21 x.bin\" \x56FA.bin", {L"prog", L"fw\xFF21 x.bin", L"\x56FA.bin"}},
      {L"prog a\\\\b \"c\\\\\" d", {L"prog", L"a\\\\b", L"c\\", L"d"}},
      {L"prog a\\\"b \"c\\\\\\\"d\"", {L"prog", L"a\"b", L"c\\\"d"}},
      {L"prog \"\" \"a\"\"b\"", {L"prog", L"", L"a\"b"}},
      {L"prog \"open end", {L"prog", L"open end"}},
      {L"C:\\dir\\prog.exe --log=x", {L"C:\\dir\\prog.exe", L"--log=x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
    EXPECT_EQ(varnel::SplitCommandLine(c.line), c.arguments);
  }
}

}  // namespace
