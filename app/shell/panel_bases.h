// The bases of the application's dialogs and panels.
//
// PlexaResizingTabDialog: a dialog whose pages (a non-homogeneous Gtk::Stack)
// each have their own size; picking a page resizes the window so that the
// page area gets exactly that size, keeping the top edge and the horizontal
// centre and staying on the screen's visible area. Its frame is kept under
// the default "NSWindow Frame NAME" as "x y w h".
//
// PlexaPanelController: the base of the panels that show the current
// document's data; it follows window activation, relayouts and closing.
//
// PlexaWebViewPanel: a utility window for web views that receives pointer
// motion.
#pragma once

#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"

class PlexaDocumentBase;
class PlexaDocumentController;

// The window frame after a page change, all in global top-left coordinates.
// frame: the window's frame; content: its content size; page: the stack's
// current size; view: the size recorded for the new page; visible: the
// screen's visible frame. An oversize window aligns with the visible frame's
// top and right edges.
PlexaRect PlexaTabResizeFrame(PlexaRect frame, PlexaSize content, PlexaSize page, PlexaSize view, PlexaRect visible);

// "x y w h" and back; nothing for a text that is not four numbers.
std::string PlexaFrameString(PlexaRect frame);
std::optional<PlexaRect> PlexaFrameFromString(const std::string &text);
std::string PlexaFrameDefaultsKey(const std::string &autosaveName);

class PlexaResizingTabDialog {
public:
  PlexaResizingTabDialog();
  virtual ~PlexaResizingTabDialog();

  virtual Gtk::Window *dialogWindow() { return nullptr; }
  virtual std::string autosaveName() { return ""; }

  // Restores the frame saved under the autosave name, fitted to the screen.
  void awakeFromNib();
  // Records each view's requested size and makes view i page i of the stack.
  void initializeTabView(Gtk::Stack &stack, const std::vector<Gtk::Widget *> &views);
  // The page at index was picked: resize the window.
  void tabViewDidSelectTabViewItem(int index);
  // Saves the window's frame under the autosave name.
  void saveFrame();

  int numOfViews() const { return static_cast<int>(viewSize_.size()); }
  PlexaSize viewSize(int i) const { return viewSize_.at(static_cast<size_t>(i)); }
  bool animateTransition = false;

private:
  Gtk::Stack *stack_ = nullptr;
  std::vector<PlexaSize> viewSize_;
};

class PlexaPanelController {
public:
  explicit PlexaPanelController(PlexaDocumentController *controller = nullptr);
  virtual ~PlexaPanelController();
  PlexaPanelController(const PlexaPanelController &) = delete;
  PlexaPanelController &operator=(const PlexaPanelController &) = delete;

  // Registers for the relayout, closing and window-activation notifications.
  void awakeFromNib();

  virtual void loadDataForDocument(PlexaDocumentBase *) {}
  virtual void validateDataForDocument(PlexaDocumentBase *) {}
  void loadAndValidateDataForDocument(PlexaDocumentBase *document);

  void relayoutStarted(const void *document);
  void relayoutFinished(const void *document);
  void documentChanged(const void *window);
  void documentClosed();

  bool dataValid() const { return dataValid_; }
  void setDataValid(bool valid);
  // Observers of "dataValid", called after each change.
  uint64_t observeDataValid(std::function<void(bool)> observer);

private:
  PlexaDocumentController &controller();
  PlexaDocumentController *controller_;
  bool dataValid_ = true;
  std::vector<std::pair<uint64_t, std::function<void(bool)>>> observers_;
  uint64_t nextObserver_ = 1;
};

class PlexaWebViewPanel : public Gtk::Window {
public:
  PlexaWebViewPanel();
  void awakeFromNib();
  // Passes the setting on only when it differs from the current one.
  void setAcceptsMouseMovedEvents(bool accepts);
  bool acceptsMouseMovedEvents() const;
  int inheritedSettingCalls() const { return inheritedCalls_; }

protected:
  virtual void setInheritedMouseMovedEvents(bool accepts);

private:
  int inheritedCalls_ = 0;
};
