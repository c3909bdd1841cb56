// The binding against each shape of link library, on every platform: built into the native
// front end tests and, as DLLs under wine, into the Windows ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "job/front_end.h"
#include "job/link_binding.h"

namespace {

using varnel::FrontEnd;

struct BindingCase {
  const char* name;
  std::string library;
  bool opens;
  bool writes;
  bool reads;
  friend void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }
};

class LinkBindingAgainstLibrary : public testing::TestWithParam<BindingCase> {};

// A write failure never touches AbortFlag; a read failure always sets it.
TEST_P(LinkBindingAgainstLibrary, OpensWritesAndReadsAsTheLibraryAllows) {
  const BindingCase& c = GetParam();
  FrontEnd frontEnd(c.library);
  ASSERT_EQ(varnel::OpenLink(frontEnd), c.opens);
  if (!c.opens) return;

  uint8_t packet[64] = {};
  EXPECT_EQ(varnel::LinkWrite(frontEnd, packet, 64), c.writes);
  EXPECT_FALSE(frontEnd.AbortFlag);
  EXPECT_EQ(varnel::LinkRead(frontEnd, packet, 64), c.reads);
  EXPECT_EQ(frontEnd.AbortFlag, !c.reads);
  varnel::ReleaseLink(frontEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LinkBindingAgainstLibrary,
    testing::Values(
        BindingCase{"complete", FAKE_LINK_RECORDING, true, true, true},
        BindingCase{"missing_file", "/nonexistent/" + varnel::DefaultLinkLibraryName(), false,
                    false, false},
        BindingCase{"without_device_ini", FAKE_LINK_WITHOUT_DEVICE_INI, false, false, false},
        BindingCase{"without_write_buffer", FAKE_LINK_WITHOUT_WRITE_BUFFER, true, false, true},
        BindingCase{"without_read_buffer", FAKE_LINK_WITHOUT_READ_BUFFER, true, true, false}),
    [](const testing::TestParamInfo<BindingCase>& info) { return info.param.name; });

}  // namespace
