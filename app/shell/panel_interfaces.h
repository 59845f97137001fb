// The controllers of the application's single panels and dialogs, as the
// delegate's openers reach them. Each is made from its .ui file (by the name
// of the interface it was designed under) through the factory registered for
// that name (PlexaNibLoader), and lives for the rest of the process.
#pragma once

#include <string>

class PlexaDocumentBase;
struct plexa_context;
struct plexa_node;
struct plexa_edge_data;
typedef struct _GtkWindow GtkWindow;

class PlexaNibController {
public:
  virtual ~PlexaNibController() = default;
};

// "PlexaPreferences"
class PlexaPreferencesControllerMethods : public virtual PlexaNibController {
public:
  virtual void editPreferences() = 0;
};

// "PlexaNavPanel"
class PlexaNavigationControllerMethods : public virtual PlexaNibController {
public:
  virtual void activateNavigationDialog(bool show) = 0;
  virtual void activateSearchDialog() = 0;
  virtual void searchInIndex(const std::string &text, PlexaDocumentBase *document, bool spaceMeansOR) = 0;
  virtual void searchFullText(const std::string &text, PlexaDocumentBase *document) = 0;
  virtual void showGDLNeighborsOf(plexa_node *node, PlexaDocumentBase *document) = 0;
  virtual void showAdjacentEdgesOf(plexa_node *node, const plexa_edge_data *startSegment,
                                   PlexaDocumentBase *document) = 0;
};

// "PlexaErrorsPanel"
class PlexaErrorsControllerMethods : public virtual PlexaNibController {
public:
  virtual void activateErrorsDialog(bool show) = 0;
};

// "PlexaInfoPanel"
class PlexaInfoControllerMethods : public virtual PlexaNibController {
public:
  virtual void activateInfoDialog(bool show) = 0;
  virtual void toggleFadePanel(GtkWindow *window) = 0;
  virtual bool infoDialogIsVisible() const = 0;
  virtual void showInfoForNode(plexa_node *node, PlexaDocumentBase *document) = 0;
};

// "PlexaLayout": true when the user confirmed and the context holds the new settings.
class PlexaLayoutDialogMethods : public virtual PlexaNibController {
public:
  virtual bool editLayoutForContext(plexa_context *context) = 0;
};

// "PlexaEdgeClasses"
class PlexaEdgeClassesDialogMethods : public virtual PlexaNibController {
public:
  virtual bool editEdgeClassesForContext(plexa_context *context) = 0;
};
