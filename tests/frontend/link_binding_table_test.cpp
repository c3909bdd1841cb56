// The binding against each shape of link library, on every platform: built into the native
// front end tests and, as DLLs under wine, into the Windows ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "job/front_end.h"
#include "job/link_binding.h"

namespace {

using varnel::FrontEnd;
using Opening = varnel::LinkOpening::Result;

struct BindingCase {
  const char* name;
  std::string library;
  Opening opening;
  bool writes;
  bool reads;
  friend void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }
};

class LinkBindingAgainstLibrary : public testing::TestWithParam<BindingCase> {};

// A write failure never touches AbortFlag; a read failure always sets it.
TEST_P(LinkBindingAgainstLibrary, OpensWritesAndReadsAsTheLibraryAllows) {
  const BindingCase& c = GetParam();
  FrontEnd frontEnd(c.library);
  const varnel::LinkOpening opening = varnel::OpenLink(frontEnd);
  ASSERT_EQ(opening.result, c.opening);
  // Only a library that could not be used says why.
  const bool libraryUsable = c.opening == Opening::kOpened;
  EXPECT_EQ(opening.libraryError.empty(), libraryUsable) << opening.libraryError;
  if (!opening) return;

  uint8_t packet[64] = {};
  EXPECT_EQ(varnel::LinkWrite(frontEnd, packet, 64), c.writes);
  EXPECT_FALSE(frontEnd.AbortFlag);
  EXPECT_EQ(varnel::LinkRead(frontEnd, packet, 64), c.reads);
  EXPECT_EQ(frontEnd.AbortFlag, !c.reads);
  varnel::ReleaseLink(frontEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LinkBindingAgainstLibrary,
    testing::Values(BindingCase{"complete", FAKE_LINK_RECORDING, Opening::kOpened, true, true},
                    BindingCase{"missing_file",
                                "/nonexistent/" + varnel::link_loader::DefaultLinkLibraryName(),
                                Opening::kLibraryNotLoaded, false, false},
                    BindingCase{"without_device_ini", FAKE_LINK_WITHOUT_DEVICE_INI,
                                Opening::kNoDeviceIni, false, false},
                    BindingCase{"without_write_buffer", FAKE_LINK_WITHOUT_WRITE_BUFFER,
                                Opening::kOpened, false, true},
                    BindingCase{"without_read_buffer", FAKE_LINK_WITHOUT_READ_BUFFER,
                                Opening::kOpened, true, false}),
    [](const testing::TestParamInfo<BindingCase>& info) { return info.param.name; });

}  // namespace
