#pragma once
// PlexaStickyManager: the sticky notes of one graph view, without GTK.
//
// Every sticky is owned here, in exactly one place: shown (in the view, kept
// back to front in stacking order), hidden (taken out of the view while a
// relayout runs or another tool than the info tool is chosen) or cached (up
// to 16 closed stickies, oldest first, for reopening with their mode, sizes
// and fold). Hides nest: the stickies come back when the last hide is
// undone. The view side (PlexaStickyManagerHost) makes the stickies and
// mirrors what is shown. Main thread only.

#include <memory>
#include <vector>

#include "view/sticky_note.h"

class PlexaStickyManagerHost : public PlexaStickyHost {
public:
  virtual std::unique_ptr<PlexaStickyNote> makeSticky(plexa_node *node, const void *document) = 0;
  // The sticky enters the view as its topmost child / leaves it / is
  // brought to the top.
  virtual void stickyAdded(PlexaStickyNote *) {}
  virtual void stickyRemoved(PlexaStickyNote *) {}
  virtual void stickyToFront(PlexaStickyNote *) {}
  // Whether the view shows a laid-out graph (not the failure display).
  virtual bool graphShown() const { return true; }
};

class PlexaStickyManager {
public:
  static constexpr size_t kCacheSize = 16;

  // document: the window's document, whose relayouts hide and show the
  // stickies (PlexaRelayoutStartedNotification and
  // PlexaRelayoutFinishedNotification with it as object).
  PlexaStickyManager(PlexaStickyManagerHost *host, const void *document);
  ~PlexaStickyManager();
  PlexaStickyManager(const PlexaStickyManager &) = delete;
  PlexaStickyManager &operator=(const PlexaStickyManager &) = delete;

  // Closes the node's shown sticky, or opens one with its top left corner at
  // p (graph units): the cached one of the node when there is one, else a
  // new one.
  void toggleStickyForNode(plexa_node *node, const void *document, PlexaPoint p);
  void orderFrontStickyForNode(const plexa_node *node);
  void hideAllStickies();
  void showAllStickies();
  void closeAllStickies();
  // The view's scale, origin or scroll position changed: every shown sticky
  // is placed again.
  void applyScreenChange();

  // The shown stickies, back to front.
  std::vector<PlexaStickyNote *> shown() const;
  PlexaStickyNote *stickyForNode(const plexa_node *node) const;
  PlexaStickyNote *topSticky() const { return top_; }
  size_t cachedCount() const { return cache_.size(); }
  size_t hiddenCount() const { return hidden_.size(); }
  int hideCounter() const { return hide_counter_; }
  bool isCached(const PlexaStickyNote *s) const;

private:
  using Owned = std::unique_ptr<PlexaStickyNote>;
  void trimCache();

  PlexaStickyManagerHost *host_;
  const void *document_;
  std::vector<Owned> visible_; // back to front
  std::vector<Owned> cache_;   // oldest first
  std::vector<Owned> hidden_;  // back to front
  PlexaStickyNote *top_ = nullptr;
  int hide_counter_ = 0;
};
