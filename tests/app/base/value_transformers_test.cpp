// The six named value transformers, through the registry, over one table.
#include <gtest/gtest.h>

#include <glib.h>

#include "base/delegate_utilities.h"
#include "base/value_transformers.h"

namespace {

using PV = PlexaValue;

// One row of the table: the registered name, the input and the exact value expected back. Inputs
// of the wrong kind are rows too, so a mismatch has a defined result: none for the number
// transformers, empty text for the date and path ones.
struct Case {
  const char *name;
  PV in;
  PV out;
};

TEST(ValueTransformers, Table) {
  // The lookups below go through the registry, so this must come first. Each test calls it for
  // itself and can run alone or after the others.
  PlexaRegisterValueTransformers();
  // The rows sit on the edges. Time limits go down to a multiple of five with five as the floor,
  // so 7 gives 5, 12 gives 10 and 359 gives 355, while 360 is already unlimited. Iterations turn
  // into "inf" at 300, and scale factors are held between 0.01 and 1000.
  const Case cases[] = {
      {"TimeLimitTransformer", PV::ofNumber(0), PV::ofText("5 seconds")},
      {"TimeLimitTransformer", PV::ofNumber(7), PV::ofText("5 seconds")},
      {"TimeLimitTransformer", PV::ofNumber(12), PV::ofText("10 seconds")},
      {"TimeLimitTransformer", PV::ofNumber(359), PV::ofText("355 seconds")},
      {"TimeLimitTransformer", PV::ofNumber(360), PV::ofText("unlimited")},
      {"TimeLimitTransformer", PV::none(), PV::none()},
      {"TimeLimitTransformer", PV::ofText("30"), PV::none()},
      {"MaxIterTransformer", PV::ofNumber(299), PV::ofText("299")},
      {"MaxIterTransformer", PV::ofNumber(300), PV::ofText("inf")},
      {"MaxIterTransformer", PV::ofNumber(-3), PV::ofText("-3")},
      {"MaxIterTransformer", PV::none(), PV::none()},
      {"MaxIterTransformer", PV::ofText("x"), PV::none()},
      {"AutoIterTransformer", PV::ofNumber(-1), PV::ofText("auto")},
      {"AutoIterTransformer", PV::ofNumber(0), PV::ofText("0")},
      {"AutoIterTransformer", PV::ofNumber(12.9), PV::ofText("12")},
      {"AutoIterTransformer", PV::ofText("-1"), PV::none()},
      {"ScaleFactorTransformer", PV::ofNumber(0.0), PV::ofNumber(0.01)},
      {"ScaleFactorTransformer", PV::ofNumber(0.01), PV::ofNumber(0.01)},
      {"ScaleFactorTransformer", PV::ofNumber(5.0), PV::ofNumber(5.0)},
      {"ScaleFactorTransformer", PV::ofNumber(2000), PV::ofNumber(1000.0)},
      {"ScaleFactorTransformer", PV::ofNumber(1000.0), PV::ofNumber(1000.0)},
      {"ScaleFactorTransformer", PV::none(), PV::none()},
      {"ScaleFactorTransformer", PV::ofText("5"), PV::none()},
      {"LocalDateTransformer", PV::none(), PV::ofText("")},
      {"LocalDateTransformer", PV::ofText("today"), PV::ofText("")},
      {"LocalPathTransformer", PV::none(), PV::ofText("")},
      {"LocalPathTransformer", PV::ofNumber(3), PV::ofText("")},
      {"LocalPathTransformer", PV::ofText("/home/ann/graphs/net.gdl"), PV::ofText("/home/ann/graphs/net.gdl")},
      {"LocalPathTransformer", PV::ofText("/home//ann/"), PV::ofText("/home/ann")},
      {"LocalPathTransformer", PV::ofText("/"), PV::ofText("/")},
  };
  for (const Case &c : cases) {
    // A failure names its row. Both fields are printed because a row fills only one of them.
    SCOPED_TRACE(std::string(c.name) + " " + c.in.text + " " + std::to_string(c.in.number));
    auto t = PlexaValueTransformerForName(c.name);
    // Ends the test on an unknown name, since the next line dereferences the pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->transformedValue(c.in), c.out);
  }
}

TEST(ValueTransformers, ScaleFactorIsReversibleAndTheTextOnesAreNot) {
  PlexaRegisterValueTransformers();
  auto scale = PlexaValueTransformerForName("ScaleFactorTransformer");
  EXPECT_TRUE(scale->allowsReverseTransformation());
  // The way back clamps as well: 5000 comes out as 1000.
  EXPECT_EQ(scale->reverseTransformedValue(PV::ofNumber(5000)), PV::ofNumber(1000.0));
  auto limit = PlexaValueTransformerForName("TimeLimitTransformer");
  EXPECT_FALSE(limit->allowsReverseTransformation());
  // Asking a one-way transformer for the reverse gives none, even for text it could have produced
  // itself.
  EXPECT_EQ(limit->reverseTransformedValue(PV::ofText("5 seconds")), PV::none());
  EXPECT_EQ(PlexaValueTransformerForName("NoSuchTransformer"), nullptr);
}

TEST(ValueTransformers, LocalDateFormatsSecondsSinceTheReferenceDateInLocalTime) {
  // The result is in local time, so the zone is fixed first, and tzset makes the C library take it
  // up before any date is formatted.
  g_setenv("TZ", "UTC", TRUE);
  tzset();
  PlexaRegisterValueTransformers();
  auto date = PlexaValueTransformerForName("LocalDateTransformer");
  // 2001-01-02 03:04:05 UTC, in the C locale's "%x %X".
  PV out = date->transformedValue(PV::ofNumber(86400 + 3 * 3600 + 4 * 60 + 5));
  EXPECT_EQ(out, PV::ofText("01/02/01 03:04:05"));
  // Zero is the reference date itself, midnight on 1 January 2001. With false the text holds the
  // date alone.
  EXPECT_EQ(PlexaLocalizedDateDescription(0, false), "01/01/01");
}

} // namespace
