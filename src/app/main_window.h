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
#include "app/requesters.h"
#include "app/widgets.h"
#include "engine/shading_state.h"
#include "files/file_outcome.h"

class QComboBox;
class QLockFile;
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

    // True when another KARVO window holds this folder's picture: this one has said so, has
    // read and will write nothing, and is to end at once.
    bool refused() const { return refused_; }
    // Writes the picture where it can (autosave.ast, else a rescue copy) when the process
    // ends without the window asking (a signal, the display connection lost); says where on
    // stderr.
    void saveAtUnexpectedExit();
    // Where rescue copies go: the user's data folder for the program.
    static std::string RescueFolder();
    ~MainWindow() override;

    // The routing table: one event, every row in order, then the end test.
    void turn(const Event& event);

    // The operations the rows run.
    void runMenuCommand(int item);
    void autosave();
    void leftOrRightAction(const Event& event, bool left);
    void selectStep();
    void rebuildTiles();
    void tabChanged();
    void followScroll();
    void refreshPreviewPane();
    // With a history the load is one step of it.
    FileOutcome loadProject(const std::string& path, History* history = nullptr);
    void undoOrRedo(bool undo);
    void pickFromCell(const Event& event);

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
    // Start-up, in its order.
    void buildWindow();
    void buildPaneAndCanvas(const EventSink& sink);
    void buildControlRow(const EventSink& sink);
    void buildMenuBar();
    void buildKeys();
    QComboBox* buildColourSelector(QWidget* parent, int id, const QRect& place, int selected,
                                   std::span<const QIcon> swatches);
    void exportAs(const ExportFormat& format, const FileRequest& request);
    Ramp selectorRamp() const;
    void runRows(const Event& event);
    void placeMarkerBand();
    void showSelectedStep();
    void reportFailure(const std::string& what, const std::string& path,
                       const FileOutcome& outcome);
    void exitProgram(bool bySignal);
    FileOutcome saveRescueCopy(std::string& path);
    // autosave.ast, or the rescue copy that stands in for an unreadable one.
    std::string savePath() const;
    void lockTheFolder();
    void loadTheAutosave();

    const Layout layout_;
    std::unique_ptr<ShadingState> state_;
    std::unique_ptr<Requesters> requesters_;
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
    std::deque<Event> pending_;
    bool inTurn_ = false;
    bool exitFailedOnce_ = false;        // until a save succeeds again
    bool autosaveFailureShown_ = false;  // until an autosave succeeds again
    bool quitWithoutSaving_ = false;     // after a failed rescue copy was told
    // When autosave.ast exists but could not be read, nothing is written over it: every save
    // of the run goes to this rescue copy instead.
    std::string rescueInstead_;
    std::unique_ptr<QLockFile> lock_;
    bool refused_ = false;
    bool finished_ = false;
};

}  // namespace karvo
