// The messages dialog's text: one line a message, with its level and, where
// the message has one, its source line.

#include <gtest/gtest.h>

#include "gdl/services.h"
#include "shell/application.h"

TEST(MessagesText, OneLineAMessageWithLevelAndSourceLine) {
  PlexaMessageList messages;
  messages.push_back({"Parse error in file 'a.gdl' around line/column 3/7.", PLEXA_MSG_FATAL, 3, {}});
  messages.push_back({"Node 'x' is not defined.", PLEXA_MSG_ERROR, 12, {}});
  messages.push_back({"Unknown font.", PLEXA_MSG_WARNING, -1, {}});
  messages.push_back({"Note.", 0, 0, {}});
  EXPECT_EQ(PlexaMessageListText(messages),
            "fatal line 3: Parse error in file 'a.gdl' around line/column 3/7.\n"
            "error line 12: Node 'x' is not defined.\n"
            "warning: Unknown font.\n"
            "message line 0: Note.\n");
  EXPECT_EQ(PlexaMessageListText({}), "");
}
