// The toolbar's configuration and recent searches, without a display.
#include <gtest/gtest.h>

#include "shell/document_toolbar.h"

namespace {

using Ids = std::vector<std::string>;

TEST(ToolbarItems, ConfiguredListOrDefaultSet) {
  const Ids defaults = {"PlexaToolMode", "PlexaAction", "FlexibleSpace", "PlexaScaleUp",  "PlexaScaleDown",
                        "PlexaActualSize", "PlexaScaleToFit", "PlexaPanner", "PlexaScale", "FlexibleSpace",
                        "PlexaSearch"};
  EXPECT_EQ(PlexaToolbarShownItemIdentifiers(nullptr), defaults);
  EXPECT_EQ(PlexaToolbarDefaultItemIdentifiers(), defaults);

  struct Case {
    Ids configured, shown;
  };
  const Case cases[] = {
      // Unknown identifiers are skipped, the order is the user's.
      {{"PlexaSearch", "NSToolbarCustomizeToolbarItem", "PlexaEditor", "", "PlexaToolMode"},
       {"PlexaSearch", "PlexaEditor", "PlexaToolMode"}},
      // Spaces and separators repeat; a second scale field would leave the
      // first one unlinked, so each of the program's items comes once.
      {{"Space", "PlexaScale", "Separator", "PlexaScale", "Space", "FlexibleSpace", "Print"},
       {"Space", "PlexaScale", "Separator", "Space", "FlexibleSpace", "Print"}},
      // An empty list is an empty toolbar, not the default set.
      {{}, {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PlexaToolbarShownItemIdentifiers(&c.configured), c.shown);

  // Every default item is allowed.
  const Ids allowed = PlexaToolbarAllowedItemIdentifiers();
  for (const std::string &id : defaults)
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), id), allowed.end()) << id;
}

TEST(ToolbarItems, RecentSearches) {
  EXPECT_EQ(PlexaRecentSearchesAfter({}, "parse"), Ids{"parse"});
  EXPECT_EQ(PlexaRecentSearchesAfter({"a", "b"}, ""), (Ids{"a", "b"}));          // nothing searched
  EXPECT_EQ(PlexaRecentSearchesAfter({"a", "b", "c"}, "c"), (Ids{"c", "a", "b"})); // moves to the front
  Ids full;
  for (int i = 0; i < int(kPlexaMaximumRecentSearches); ++i)
    full.push_back(std::to_string(i));
  const Ids after = PlexaRecentSearchesAfter(full, "new");
  ASSERT_EQ(after.size(), kPlexaMaximumRecentSearches);
  EXPECT_EQ(after.front(), "new");
  EXPECT_EQ(after.back(), std::to_string(kPlexaMaximumRecentSearches - 2)); // the oldest dropped
}

} // namespace
