// The document window's pan view and its 3D-mouse input: the controller's
// side of PlexaPanView and of the records the 3D-mouse thread hands over.
#include "shell/window_controller.h"

#include <glib.h>

#include "shell/application.h"
#include "shell/document_controller.h"
#include "shell/pan_view.h"
#include "shell/scale_commands.h"
#include "view/tooltip_window.h"

namespace {

void fade_panels(GtkWindow *window) {
  if (PlexaApplication *app = PlexaApplication::current())
    app->delegate().toggleFadePanels(window);
}

} // namespace

bool PlexaWindowController::panViewActive() const { return m_panView && m_panView->active(); }

void PlexaWindowController::cancelPanView() {
  if (m_panView)
    m_panView->cancel();
}

bool PlexaWindowController::doPannerViewLoop() {
  if (!m_view || !m_window || m_mode != PLEXA_DISPLAY_GRAPH)
    return false;
  if (!m_panView) {
    m_panView = std::make_unique<PlexaPanView>(m_window, m_view);
    m_panView->willBegin = [this] {
      exitToolMode();
      PlexaToolTip::release();
      fade_panels(m_window);
      // The info tool's stickies stay out of the pan view (the tool cannot
      // change while it runs).
      if (m_toolMode == PLEXA_TOOL_INFO && m_stickies)
        m_stickies->manager().hideAllStickies();
    };
    m_panView->didEnd = [this](bool) {
      if (m_toolMode == PLEXA_TOOL_INFO && m_stickies)
        m_stickies->manager().showAllStickies();
      fade_panels(m_window);
      updateScaleStatus();
      updateActionStates();
    };
  }
  return m_panView->begin();
}

void PlexaWindowController::handle3Dconnexion(const Plexa3DxRecord &record) {
  // Only a shown graph moves: during a relayout the worker owns the context.
  if (!m_view || !m_graph || m_mode != PLEXA_DISPLAY_GRAPH || m_view->animationIsRunning() ||
      panViewActive())
    return;
  const Plexa3DxAction a = Plexa3DxActionFor(record, double(g_get_monotonic_time()) / 1e6);
  if (a.dropped)
    return;
  if (a.panX != 0 || a.panY != 0) {
    const PlexaPoint o = m_view->model().scrollOrigin();
    scrollTo(PlexaPoint{double(float(o.x + a.panX)), double(float(o.y + a.panY))});
  }
  if (a.scaleFactor != 0 && m_view->model().scalePossibleWithFactor(a.scaleFactor)) {
    m_view->performScaleWithFactor(a.scaleFactor);
    updateScaleStatus();
  }
}

void PlexaApply3DxRecord(const Plexa3DxRecord &record) {
  auto *document =
      dynamic_cast<PlexaDocument *>(PlexaDocumentController::sharedDocumentController().currentDocument());
  if (!document || document->windowControllers().empty())
    return;
  if (auto *c = dynamic_cast<PlexaWindowController *>(document->windowControllers().front().get()))
    c->handle3Dconnexion(record);
}
