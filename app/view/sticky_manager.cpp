/*
 * Moves the ownership of stickies between the visible, hidden and cached lists and tells the host
 * about each one that enters or leaves the view. Toggling moves a sticky between visible and
 * cache; hiding empties visible into hidden, and showing sends each one back to visible or on to
 * the cache. top_ is a bare pointer to a visible sticky, so toggling, hiding and closing reset it
 * when its sticky leaves.
 */
#include "view/sticky_manager.h"

#include <algorithm>

#include "base/notification_center.h"

PlexaStickyManager::PlexaStickyManager(PlexaStickyManagerHost *host, const void *document)
    : host_(host), document_(document) {
  auto &center = PlexaNotificationCenter::defaultCenter();
  // The callbacks capture this, so they must not outlive the manager. With a null document_ they
  // do nothing.
  center.addObserver(this, PlexaRelayoutStartedNotification, nullptr, [this](const PlexaNotification &n) {
    if (document_ && n.object == document_)
      hideAllStickies();
  });
  center.addObserver(this, PlexaRelayoutFinishedNotification, nullptr, [this](const PlexaNotification &n) {
    if (document_ && n.object == document_)
      showAllStickies();
  });
}

PlexaStickyManager::~PlexaStickyManager() {
  // Comes first, so that no relayout notification can reach the lists while they are being
  // emptied.
  PlexaNotificationCenter::defaultCenter().removeObserver(this);
  // The view may be going too: nothing is told any more.
  visible_.clear();
  hidden_.clear();
  cache_.clear();
}

std::vector<PlexaStickyNote *> PlexaStickyManager::shown() const {
  std::vector<PlexaStickyNote *> out;
  for (const Owned &s : visible_)
    out.push_back(s.get());
  return out;
}

PlexaStickyNote *PlexaStickyManager::stickyForNode(const plexa_node *node) const {
  for (const Owned &s : visible_)
    if (s->node() == node)
      return s.get();
  return nullptr;
}

bool PlexaStickyManager::isCached(const PlexaStickyNote *s) const {
  return std::any_of(cache_.begin(), cache_.end(), [s](const Owned &c) { return c.get() == s; });
}

void PlexaStickyManager::trimCache() {
  if (cache_.size() > kCacheSize)
    cache_.erase(cache_.begin(), cache_.end() - kCacheSize);
}

void PlexaStickyManager::toggleStickyForNode(plexa_node *node, const void *document, PlexaPoint p) {
  auto shown_it = std::find_if(visible_.begin(), visible_.end(), [node](const Owned &s) { return s->node() == node; });
  if (shown_it != visible_.end()) {
    // Ownership is taken out before the erase, which would otherwise destroy the sticky. It stays
    // alive for the host call and then enters the cache as the newest.
    Owned s = std::move(*shown_it);
    visible_.erase(shown_it);
    if (top_ == s.get())
      top_ = nullptr;
    host_->stickyRemoved(s.get());
    cache_.push_back(std::move(s));
    trimCache();
    return;
  }
  Owned s;
  auto cached = std::find_if(cache_.begin(), cache_.end(), [node](const Owned &c) { return c->node() == node; });
  if (cached != cache_.end()) {
    s = std::move(*cached);
    cache_.erase(cached);
  } else {
    s = host_->makeSticky(node, document);
    // The host may decline to make a sticky; nothing has been changed by then.
    if (!s)
      return;
    s->setManager(this);
  }
  PlexaStickyNote *raw = s.get();
  visible_.push_back(std::move(s));
  host_->stickyAdded(raw);
  top_ = raw;
  raw->setLocation(p);
  raw->computeNewPosition();
  trimCache();
}

void PlexaStickyManager::orderFrontStickyForNode(const plexa_node *node) {
  auto it = std::find_if(visible_.begin(), visible_.end(), [node](const Owned &s) { return s->node() == node; });
  PlexaStickyNote *s = it != visible_.end() ? it->get() : nullptr;
  if (s && s != top_) {
    // Everything else keeps its order.
    std::rotate(it, it + 1, visible_.end());
    host_->stickyToFront(s);
    host_->setNeedsDisplayInRect(s->frame());
  }
  top_ = s;
}

void PlexaStickyManager::hideAllStickies() {
  // Only the outermost hide moves stickies; nested ones just count.
  if (hide_counter_ == 0) {
    for (Owned &s : visible_) {
      host_->stickyRemoved(s.get());
      hidden_.push_back(std::move(s));
    }
    visible_.clear();
    top_ = nullptr;
  }
  ++hide_counter_;
}

void PlexaStickyManager::showAllStickies() {
  if (hide_counter_ == 0)
    return;
  if (hide_counter_ == 1) {
    std::vector<Owned> back = std::move(hidden_);
    hidden_.clear();
    // After a failed layout the view shows the failure: every sticky goes
    // to the cache.
    const bool graph = host_->graphShown();
    for (Owned &s : back) {
      // A node folded away or hidden goes to the cache, and so does a second
      // sticky of a node that got one meanwhile.
      if (graph && plexa_sticky_node_shown(s->node()) && !stickyForNode(s->node())) {
        PlexaStickyNote *raw = s.get();
        visible_.push_back(std::move(s));
        host_->stickyAdded(raw);
        raw->computeNewPosition();
        // Stickies return back to front, so the last one restored ends up as top_.
        top_ = raw;
      } else {
        cache_.push_back(std::move(s));
      }
    }
    trimCache();
  }
  --hide_counter_;
}

void PlexaStickyManager::closeAllStickies() {
  cache_.clear();
  for (Owned &s : visible_)
    host_->stickyRemoved(s.get());
  visible_.clear();
  top_ = nullptr;
  hidden_.clear();
  // Hides still open are forgotten, so their later showAllStickies calls return at once.
  hide_counter_ = 0;
}

void PlexaStickyManager::applyScreenChange() {
  for (Owned &s : visible_)
    s->computeNewPosition();
}
