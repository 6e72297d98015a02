// The one window: it owns the program-wide state, creates the controls in start-up order,
// and turns every Qt signal and event into an Event for the routing table. Its slices are
// the files named main_window_*.cpp; the Canvas's editing state is a CanvasSession.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <deque>
#include <memory>
#include <span>

#include "app/canvas_session.h"
#include "app/canvas_view.h"
#include "app/commands.h"
#include "app/event.h"
#include "app/file_handoff.h"
#include "app/layout.h"
#include "app/picture_keeper.h"
#include "app/reference_image.h"
#include "app/requesters.h"
#include "app/widgets.h"
#include "engine/shading_state.h"
#include "engine/tools.h"
#include "files/file_outcome.h"

class QComboBox;
class QAction;
class QLabel;
class QScrollArea;
class QTabWidget;

namespace karvo {

struct ExportFormat;

constexpr const char* kProgramTitle = "KARVO: ANSI shader tool (Brindlemoor Edition)";
constexpr const char* kVersionText = " v" KARVO_VERSION;
constexpr const char* kAboutTitle = "[zUK] the  Quorvids [zUK]";

// The About box's text, its lines separated by carriage returns.
QString AboutText();

class MainWindow : public QMainWindow, public CommandTarget {
  public:
    // Without requesters the desktop's dialogs are used.
    explicit MainWindow(Layout layout, std::unique_ptr<Requesters> requesters = nullptr);

    ~MainWindow() override;

    // True when another KARVO window holds this folder's picture: this one has said so, has
    // read and will write nothing, and is to end at once.
    bool refused() const { return keeper_.refused(); }
    // What keeps the picture when the process ends without the window asking.
    PictureKeeper& keeper() { return keeper_; }

    // SIGTERM, SIGHUP or SIGINT: the program ends as the close request ends it, and at once
    // when a dialog is open, which the close request would wait behind.
    void endBySignal();

    // The routing table: one event through every row in order, then the end test. Events
    // that arrive while a row shows a dialog wait for the end of the one being routed.
    void route(const Event& event);

    // What tests and the exit read.
    ShadingState& state() { return *state_; }
    Layout layout() const { return layout_; }
    // H: the window's inner height at start-up, the primary screen's less the layout's margin.
    int startingHeight() const { return startingHeight_; }
    bool finished() const { return finished_; }
    CanvasView* canvas() const { return canvas_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    ImageView* previewPane() const { return previewPane_; }
    ImageView* stepStripView() const { return stepStrip_; }
    CoordinatesLabel* coordinatesLabel() const { return label_; }
    QComboBox* colourSelector(int i) const { return selectors_[static_cast<std::size_t>(i)]; }
    QComboBox* toolSelector() const { return toolSelector_; }
    QWidget* surface() const { return surface_; }
    ImageView* markerBandView() const { return markerBandView_; }
    const Image& markerBand() const { return markerBand_; }
    QTabWidget* sidePanel() const { return sidePanel_; }  // wide layout only
    const QTimer& autosaveTimer() const { return autosaveTimer_; }
    Requesters& requesters() { return *requesters_; }
    const CommandTable& commands() const { return commands_; }

    // What the rows of the command table run (commands.cpp), each through route(): the
    // "file" menu (main_window_menu.cpp), the view (main_window_view.cpp), the rest here.
    void newPicture() override;
    void openFile() override;
    void saveFile() override;
    void exportAs(const ExportFormat& format) override;
    void openReference() override;
    void dropReference() override;
    void referenceToSteps(bool currentRamp) override;
    void eraseTemporaryFile() override;
    void quit() override { quitFlag_ = true; }
    void about() override;
    void undo() override;
    void redo() override;
    void chooseStep(int step) override;
    void chooseTool(int item) override;
    void zoomBy(int levels) override;
    void zoomToOne() override;
    void scrollView(ViewScroll how) override;
    void toggleReferenceShown() override;
    void cycleReferenceOpacity() override;
    CanvasSession& session() override { return *session_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    enum class HistoryMove { Undo, Redo };

    // The operations the rows run.
    void runRoutingTable(const Event& event);
    void selectStep();
    void rebuildTiles();
    void tabChanged();
    void followScroll();
    void refreshPreviewPane();
    std::string openProject(const std::string& path);
    void moveInHistory(HistoryMove move);
    // A stroke: from the first press of a button on the Canvas until no button is held.
    // Undo and redo pressed meanwhile wait for its end, and are done then in their order.
    bool strokeUnderWay() const { return state_->history.stepOpen() || session_->busy(); }
    void beginStroke();
    void endStroke();
    // A stroke that ends without its release: a dialog has taken the mouse, or the release
    // never reached the Canvas. It ends there, and what it stored is one undo step, as at a
    // release. A tool that holds more than Cells for its stroke settles it here: a drag that
    // draws only at its release is dropped, a floating block stays floating.
    void interruptStroke();
    void pickFromCell(const Event& event);
    Ramp selectorRamp() const;
    void choosePaintForAStep();
    void redrawAll();
    void exitProgram(bool bySignal);

    // Start-up, in its order.
    void buildWindow();
    void buildPaneAndCanvas(const EventSink& sink);
    void buildControlRow(const EventSink& sink);
    void buildMenuBar();
    void buildSession();
    QComboBox* buildColourSelector(QWidget* parent, int id, const QRect& place, int selected,
                                   std::span<const QIcon> swatches);
    void placeMarkerBand();
    void showSelectedStep();
    void reportFailure(const std::string& what, const std::string& path,
                       const FileOutcome& outcome);
    // False when a regular file stands at path and the user did not choose to replace it.
    bool mayReplace(const std::string& path);
    // While a dialog is being answered the window's keys do nothing.
    bool keysIgnored() const { return requesters_->answering(); }

    const Layout layout_;
    std::unique_ptr<ShadingState> state_;
    std::unique_ptr<WatchedRequesters> requesters_;
    Image markerBand_;
    int startingHeight_ = 0;
    ControlPlaces places_;
    QTimer autosaveTimer_;
    QWidget* surface_ = nullptr;
    ImageView* markerBandView_ = nullptr;
    QTabWidget* sidePanel_ = nullptr;
    ImageView* previewPane_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    CanvasView* canvas_ = nullptr;
    CoordinatesLabel* label_ = nullptr;
    ImageView* stepStrip_ = nullptr;
    std::array<QComboBox*, 4> selectors_{};
    QComboBox* toolSelector_ = nullptr;
    PictureKeeper keeper_;
    CommandTable commands_;
    std::unique_ptr<CanvasSession> session_;
    std::deque<Event> pending_;
    std::deque<HistoryMove> waitingMoves_;  // undo and redo pressed during the stroke
    bool routing_ = false;
    bool quitFlag_ = false;  // set by "quit", read by the end test
    bool finished_ = false;

    // The view: zoom, scrolling keys, the pane, the readout, the reference image.
    // (main_window_view.cpp)
    void buildView();
    void showReadout();
    // Every event of the view but its keys: the zoom's wheel, the pane, the reference image's
    // space bar, drag and wheel.
    void viewEvent(const Event& event);
    // To a level of kZoomLevels, keeping the Canvas point under the pointer where it is, or
    // the middle of the view when the pointer is elsewhere.
    void zoomTo(int level);
    // The Canvas scrolled so that the middle of a Cell row is in the middle of the view.
    void centreRow(int row);
    void paneEvent(const Event& event);
    void referenceEvent(const Event& event);
    // The space bar held while a reference image shows: the Canvas's drag and wheel are its.
    void holdReference(bool held);
    void referenceChanged(const QRect& before);

    QLabel* readout_ = nullptr;
    std::unique_ptr<ReferenceImage> reference_;
    int zoomLevel_ = kOneToOneLevel;
    std::optional<int> paneDragOffset_;  // the PreviewOffset at the press on the pane
    QPoint referenceDragAt_;             // the Canvas pixel of the drag's last event
    bool spaceHeld_ = false;

    // From the file manager (main_window_file_manager.cpp): karvo FILE once the folder's
    // picture has loaded, or a FILE handed over by a later start in this folder. It opens as
    // "open" does, one undo step, after a picture it replaces has been kept in a rescue copy;
    // while a dialog is open it waits. False when the window has ended and opens nothing more.
  public:
    bool openFromFileManager(const std::string& path);
    // What the folder's hand-off server asks of this window.
    HandoffServer::Window handoffWindow();

  private:
    void openWaitingFiles();
    void openOverThePicture(const std::string& path);
    std::deque<std::string> fromFileManager_;
    bool filesWait_ = false;  // a look again is set for when no dialog is open
};

}  // namespace karvo
