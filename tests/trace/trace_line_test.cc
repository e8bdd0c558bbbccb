#include "trace_line.h"

#include <gtest/gtest.h>

TEST(TraceLine, ReadsTheLinesTheTraceWritesAndNamesWhatIsWrong) {
  const struct {
    const char* line;
    TraceLineKind kind;
    std::uint64_t t = 0;
    bool out = false;
    int port = 0;
    int value = 0;
  } cases[] = {
      {"1234 out 378 F2", TraceLineKind::Access, 1234, true, 0x378, 0xF2},
      {"0 in 379 7f", TraceLineKind::Access, 0, false, 0x379, 0x7F},
      {"17 out 278 FF\r", TraceLineKind::Access, 17, true, 0x278, 0xFF},
      {"  99\tin  d001  5F  ", TraceLineKind::Access, 99, false, 0xD001, 0x5F},
      {"", TraceLineKind::Blank},
      {"   ", TraceLineKind::Blank},
      {"# a real box, LPT1", TraceLineKind::Blank},
      {"1234 out 378", TraceLineKind::Bad},
      {"1234 out 378 F2 extra", TraceLineKind::Bad},
      {"12x4 out 378 F2", TraceLineKind::Bad},
      {"-5 out 378 F2", TraceLineKind::Bad},
      {"18446744073709550 out 378 F2", TraceLineKind::Access, 18446744073709550u, true, 0x378,
       0xF2},
      {"18446744073709551 out 378 F2", TraceLineKind::Bad},
      {"1234 put 378 F2", TraceLineKind::Bad},
      {"1234 OUT 378 F2", TraceLineKind::Bad},
      {"1234 out 0x378 F2", TraceLineKind::Bad},
      {"1234 out 10000 F2", TraceLineKind::Bad},
      {"1234 out 378 1F2", TraceLineKind::Bad},
      {"1234 out 378 G2", TraceLineKind::Bad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TraceAccess a;
    std::string why;
    ASSERT_EQ(parse_trace_line(c.line, &a, &why), c.kind);
    if (c.kind == TraceLineKind::Bad) {
      EXPECT_FALSE(why.empty());
    }
    if (c.kind != TraceLineKind::Access) continue;
    EXPECT_EQ(a.t_us, c.t);
    EXPECT_EQ(a.out, c.out);
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.value, c.value);
  }
}
