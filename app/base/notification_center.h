// The application's notification centre: named notifications with an object,
// delivered at once to every observer that asked for the name and for that
// object (or for any object). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Carry the document as object.
extern const char *const PlexaRelayoutStartedNotification;
extern const char *const PlexaRelayoutFinishedNotification;
extern const char *const PlexaDocumentClosedNotification;
extern const char *const PlexaSelectionChangedNotification;
// The application became active / is no longer active (object: none).
extern const char *const NSApplicationWillBecomeActiveNotification;
extern const char *const NSApplicationWillResignActiveNotification;
// A document window became the active one (object: the window).
extern const char *const NSWindowDidBecomeMainNotification;

struct PlexaNotification {
  std::string name;
  const void *object = nullptr;
};

class PlexaNotificationCenter {
public:
  using Handler = std::function<void(const PlexaNotification &)>;

  static PlexaNotificationCenter &defaultCenter();

  // object nullptr: from any sender. Answers the registration's id.
  uint64_t addObserver(const void *observer, const std::string &name, const void *object,
                       Handler handler);
  // Every registration of the observer, or only those for the name.
  void removeObserver(const void *observer);
  void removeObserver(const void *observer, const std::string &name);
  void removeRegistration(uint64_t id);

  // Delivers in registration order. An observer removed by an earlier handler
  // of the same post is not called; one added by it is called from the next post on.
  void post(const std::string &name, const void *object = nullptr);

  size_t observerCount() const { return entries_.size(); }

private:
  struct Entry {
    uint64_t id;
    const void *observer;
    std::string name;
    const void *object;
    Handler handler;
  };
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
};
