/*
 * Holds registrations in a plain list and runs the matching handlers one after another inside
 * post, which returns when the last one has finished. Ids count up from 1 and are not reused, so
 * an id collected before a handler runs finds either its own registration or nothing. Observers
 * and objects are compared as addresses and never followed.
 */
#include "base/notification_center.h"

#include <algorithm>

const char *const PlexaRelayoutStartedNotification = "PlexaRelayoutStartedNotification";
const char *const PlexaRelayoutFinishedNotification = "PlexaRelayoutFinishedNotification";
const char *const PlexaDocumentClosedNotification = "PlexaDocumentClosedNotification";
const char *const PlexaSelectionChangedNotification = "PlexaSelectionChangedNotification";
const char *const NSApplicationWillBecomeActiveNotification =
    "NSApplicationWillBecomeActiveNotification";
const char *const NSApplicationWillResignActiveNotification =
    "NSApplicationWillResignActiveNotification";
const char *const NSWindowDidBecomeMainNotification = "NSWindowDidBecomeMainNotification";

PlexaNotificationCenter &PlexaNotificationCenter::defaultCenter() {
  static PlexaNotificationCenter *center = new PlexaNotificationCenter; // lives until _exit
  return *center;
}

uint64_t PlexaNotificationCenter::addObserver(const void *observer, const std::string &name,
                                              const void *object, Handler handler) {
  uint64_t id = nextId_++;
  entries_.push_back(Entry{id, observer, name, object, std::move(handler)});
  return id;
}

// Whatever a handler captures must stay alive until its registration is removed, so an observer
// that its handlers use has to call this before it is destroyed.
void PlexaNotificationCenter::removeObserver(const void *observer) {
  std::erase_if(entries_, [&](const Entry &e) { return e.observer == observer; });
}

void PlexaNotificationCenter::removeObserver(const void *observer, const std::string &name) {
  std::erase_if(entries_, [&](const Entry &e) { return e.observer == observer && e.name == name; });
}

void PlexaNotificationCenter::removeRegistration(uint64_t id) {
  std::erase_if(entries_, [&](const Entry &e) { return e.id == id; });
}

void PlexaNotificationCenter::post(const std::string &name, const void *object) {
  // Ids of the registrations that match now; each is looked up again before
  // its call, since a handler may remove others (or itself).
  std::vector<uint64_t> ids;
  // A registration with a null object hears every sender, but a post with a null object reaches
  // only such registrations, not those bound to one document.
  for (const Entry &e : entries_)
    if (e.name == name && (e.object == nullptr || e.object == object))
      ids.push_back(e.id);
  PlexaNotification note{name, object};
  for (uint64_t id : ids) {
    // Searched by id because a handler may add entries, which can move the vector's storage and
    // would spoil a kept iterator.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.id == id; });
    if (it == entries_.end())
      continue;
    Handler handler = it->handler; // the entry may go away during the call
    handler(note);
  }
}
