// The one window: it owns the program-wide state, creates the controls in start-up order,
// and turns every Qt signal and event into an Event for the routing table.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <deque>
#include <memory>
#include <span>

#include "app/canvas_tools.h"
#include "app/event.h"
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

class MainWindow : public QMainWindow, private ToolHost {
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

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    enum class HistoryMove { Undo, Redo };

    // The operations the rows run.
    void runRoutingTable(const Event& event);
    void runMenuCommand(int item);
    void selectStep();
    void rebuildTiles();
    void tabChanged();
    void followScroll();
    void refreshPreviewPane();
    void openProject(const std::string& path);
    void moveInHistory(HistoryMove move);
    // A stroke: from the first press of a button on the Canvas until no button is held.
    // Undo and redo pressed meanwhile wait for its end, and are done then in their order.
    bool strokeUnderWay() const {
        return state_->history.stepOpen() || (dragTool_ && dragTool_->busy());
    }
    void beginStroke();
    void endStroke();
    // A stroke that ends without its release: a dialog has taken the mouse, or the release
    // never reached the Canvas. It ends there, and what it stored is one undo step, as at a
    // release. A tool that holds more than Cells for its stroke settles it here: a drag that
    // draws only at its release is dropped, a floating block stays floating.
    void interruptStroke();
    void pickFromCell(const Event& event);
    void redrawAll();
    void changeBrush(int key);
    void exitProgram(bool bySignal);

    // Start-up, in its order.
    void buildWindow();
    void buildPaneAndCanvas(const EventSink& sink);
    void buildControlRow(const EventSink& sink);
    void buildMenuBar();
    void buildKeys();
    QComboBox* buildColourSelector(QWidget* parent, int id, const QRect& place, int selected,
                                   std::span<const QIcon> swatches);
    void exportAs(const ExportFormat& format);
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
    std::deque<Event> pending_;
    std::deque<HistoryMove> waitingMoves_;  // undo and redo pressed during the stroke
    bool routing_ = false;
    bool quitFlag_ = false;  // set by "quit", read by the end test
    bool finished_ = false;

    // The Canvas tools (canvas_commands.cpp): the one that takes the events of a drag, the
    // selection, a floating block, the brush's fill mode and the gradient's smoothing.
    void buildTools();
    CanvasTool& chosenTool();
    void canvasEvent(const Event& event);
    // A dialog took the mouse, or a release was missed: every tool ends what it had in hand.
    void interruptTools();
    // Escape or Ctrl+Z during a drag that lays nothing before its release: true when dropped.
    bool dropDrag();
    void showToolOutline();
    void paintOverlays(QPainter& painter, const QRect& exposed);
    void blockKey(int id, int value);
    void copyBlock(bool cut);
    void pasteBlock();
    void newPicture();
    void forgetTools();
    void dropFloating();
    // The Picture as laying the floating block would leave it, or null when none floats; the
    // Canvas drawn from it. What the saves and the exports write, the window unchanged.
    std::unique_ptr<Picture> pictureAsLaid() const;
    Image canvasAsLaid(const Picture& laid) const;
    void hoverCell(std::optional<QPoint> cell);
    void showReadout();
    // ToolHost
    ShadingState& shading() override;
    const ShadingState& shading() const override;
    Ramp selectorRamp() const override;
    int toolItem() const override;
    void showCoordinates(const std::string& text) override;
    void cellsStored(const std::vector<CellPos>& cells) override;
    void areaStored(const AreaOutcome& outcome) override;
    void overlayChanged(const QRect& canvasRect) override;
    std::optional<CellSpan>& selection() override;
    const std::optional<FloatingBlock>& floating() const override;
    void startFloating(FloatingBlock block) override;
    void moveFloating(CellPos topLeft) override;
    void layFloating() override;
    bool fillMode() const override;
    bool smoothing() const override;

    std::unique_ptr<CanvasTool> paintTool_, selectTool_, gradientTool_, floatTool_;
    CanvasTool* dragTool_ = nullptr;  // from a press until no button is held
    std::optional<CellSpan> selection_;
    std::optional<FloatingBlock> floating_;
    Image floatingLook_;
    bool fillMode_ = false;
    bool smoothing_ = true;
    std::optional<CellSpan> fillOutline_;  // the fill region under the pointer, in fill mode

    // The view: zoom, scrolling keys, the pane, the readout, the reference image.
    // (view_commands.cpp)
    void buildView();
    // Every event of the view: the zoom keys and the wheel, the scrolling keys, the pane,
    // the reference image's menu items, keys, drag and wheel.
    void viewEvent(const Event& event);
    // To a level of kZoomLevels, keeping the Canvas point under the pointer where it is, or
    // the middle of the view when the pointer is elsewhere.
    void zoomTo(int level);
    void scrollView(int how);
    // The Canvas scrolled so that the middle of a Cell row is in the middle of the view.
    void centreRow(int row);
    void paneEvent(const Event& event);
    void openReference();
    void referenceEvent(const Event& event);
    // The space bar held while a reference image shows: the Canvas's drag and wheel are its.
    void holdReference(bool held);
    void referenceChanged(const QRect& before);

    QLabel* readout_ = nullptr;
    std::unique_ptr<ReferenceImage> reference_;
    QAction* dropReference_ = nullptr;  // the menu item, enabled while an image is there
    int zoomLevel_ = kOneToOneLevel;
    std::optional<int> paneDragOffset_;  // the PreviewOffset at the press on the pane
    QPoint referenceDragAt_;             // the Canvas pixel of the drag's last event
    bool spaceHeld_ = false;

    // From the file manager (file_manager_open.cpp): karvo FILE once the folder's picture has
    // loaded, or a FILE handed over by a later start in this folder. It opens as "open" does,
    // one undo step, after a picture it replaces has been kept in a rescue copy; while a
    // dialog is open it waits. False when the window has ended and opens nothing more.
  public:
    bool openFromFileManager(const std::string& path);

  private:
    void openWaitingFiles();
    void openOverThePicture(const std::string& path);
    std::deque<std::string> fromFileManager_;
    bool filesWait_ = false;  // a look again is set for when no dialog is open
};

}  // namespace karvo
