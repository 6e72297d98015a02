// The one window: it owns the program-wide state, creates the controls in start-up order,
// and turns every Qt signal and event into an Event for the routing table.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <deque>
#include <memory>
#include <span>

#include "app/event.h"
#include "app/layout.h"
#include "app/picture_keeper.h"
#include "app/requesters.h"
#include "app/widgets.h"
#include "engine/shading_state.h"
#include "engine/tools.h"
#include "files/file_outcome.h"

class QComboBox;
class QScrollArea;
class QTabWidget;

namespace karvo {

struct ExportFormat;

constexpr const char* kProgramTitle = "KARVO: ANSI shader tool (Brindlemoor Edition)";
constexpr const char* kVersionText = " v" KARVO_VERSION;
constexpr const char* kAboutTitle = "[zUK] the  Quorvids [zUK]";

// The About box's text, its lines separated by carriage returns.
QString AboutText();

class MainWindow : public QMainWindow {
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
    void action(const Event& event, MouseButton button);
    void selectStep();
    void rebuildTiles();
    void tabChanged();
    void followScroll();
    void refreshPreviewPane();
    void openProject(const std::string& path);
    void moveInHistory(HistoryMove move);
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
    Ramp selectorRamp() const;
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
    bool routing_ = false;
    bool quitFlag_ = false;  // set by "quit", read by the end test
    bool finished_ = false;
};

}  // namespace karvo
