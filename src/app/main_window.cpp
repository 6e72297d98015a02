// The window itself: its controls built in start-up order, the Step, the Ramp and the tool
// chosen with them, undo and redo with the stroke they wait for, and the ends of the program.
// The rest of MainWindow is in its slices: the menu (main_window_menu.cpp), the view
// (main_window_view.cpp), the routing table (main_window_routing.cpp) and a FILE from the
// file manager (main_window_file_manager.cpp).
#include "app/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include "app/ids.h"
#include "app/tooltips.h"
#include "engine/render.h"
#include "engine/step_tiles.h"
#include "engine/tools.h"

namespace karvo {
namespace {

constexpr int kScrollStep = 10;
constexpr QSize kSwatchSize{20, 12};

// The sixteen swatches, made once for the four selectors.
std::array<QIcon, kPaletteSize> Swatches() {
    std::array<QIcon, kPaletteSize> icons;
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
        const Colour colour = kPalette[i];
        QImage swatch(kSwatchSize, QImage::Format_RGB32);
        swatch.fill(QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)));
        icons[i] = QIcon(QPixmap::fromImage(swatch));
    }
    return icons;
}

}  // namespace

MainWindow::MainWindow(Layout layout, std::unique_ptr<Requesters> requesters)
    : layout_(layout),
      state_(std::make_unique<ShadingState>()),  // the Picture, all zero; SelectedStep 0
      requesters_(std::make_unique<WatchedRequesters>(
          requesters ? std::move(requesters) : std::make_unique<DialogRequesters>(this))),
      markerBand_(kMarkerBandWidth, kMarkerBandHeight),
      keeper_(state_->picture, *requesters_),
      commands_(WindowCommands()) {
    const EventSink sink = [this](const Event& e) { route(e); };
    buildWindow();
    buildPaneAndCanvas(sink);
    buildControlRow(sink);
    buildMenuBar();
    buildSession();
    buildView();
    rebuildTiles();
    requesters_->onOpen([this] { interruptStroke(); });
    if (!keeper_.lockTheFolder()) {
        autosaveTimer_.stop();
    } else if (keeper_.loadTheAutosave()) {
        redrawAll();
    }
    selectStep();
}

MainWindow::~MainWindow() = default;

// The window, and the timer from the moment it opens.
void MainWindow::buildWindow() {
    startingHeight_ = WindowHeight(layout_, QGuiApplication::primaryScreen()->size().height());
    places_ = PlacesOf(layout_, startingHeight_);
    setWindowTitle(QString(kProgramTitle) + kVersionText);
    // Decoding the 512 x 512 icon would hold up the first frame; it follows in the first turn.
    QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon(":/karvo.png")); });
    move(0, 0);
    resize(places_.window);
    autosaveTimer_.setInterval(kAutosaveIntervalMs);
    connect(&autosaveTimer_, &QTimer::timeout, this, [this] {
        route(Event{EventKind::Timer, kAutosaveTimerId});
    });
    autosaveTimer_.start();
    surface_ = new QWidget(this);
    setCentralWidget(surface_);
}

void MainWindow::buildPaneAndCanvas(const EventSink& sink) {
    // The Preview and the pane's image are black until something is drawn.
    RefreshPaneImage(state_->preview, 0, places_.paneImageHeight, state_->previewPane);
    previewPane_ = new PaneView(state_->previewPane, surface_, sink);
    previewPane_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    previewPane_->setLineWidth(2);
    previewPane_->setGeometry(places_.previewPane);

    scrollArea_ = new QScrollArea(surface_);
    scrollArea_->setGeometry(places_.scrollArea);
    scrollArea_->verticalScrollBar()->setSingleStep(kScrollStep);
    scrollArea_->horizontalScrollBar()->setSingleStep(kScrollStep);
    canvas_ = new CanvasView(state_->canvas, state_->brush, sink, scrollArea_);
    scrollArea_->setWidget(canvas_);
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { route(Event{}); });

    label_ = new CoordinatesLabel(surface_);
    label_->setGeometry(places_.coordinatesLabel);
    label_->setCoordinates(CoordinatesText(MouseButton::Left, {0, 0}));
}

// The strip, the four colour selectors and the tool: on the window in the compact layout, on
// the first page of the side panel in the wide one.
void MainWindow::buildControlRow(const EventSink& sink) {
    QWidget* row = surface_;
    if (layout_ == Layout::Wide) {
        sidePanel_ = new QTabWidget(surface_);
        sidePanel_->setGeometry(places_.sidePanel);
        row = new QWidget;
        sidePanel_->addTab(row, "ANSI shade");
    }

    stepStrip_ = new ImageView(state_->stepStrip, row, kStepStripViewId, sink);
    stepStrip_->setGeometry(places_.stepStrip);
    stepStrip_->setTipAt([this](QPoint at) {
        return QString::fromStdString(
            StepTip(StepUnderPointer(at.x() - stepStrip_->contentsRect().left())));
    });

    const auto swatches = Swatches();
    for (int i = 0; i < 4; ++i) {
        selectors_[static_cast<std::size_t>(i)] =
            buildColourSelector(row, kColourSelectorAId + i, places_.colourSelectors[i],
                                kStartingSelection[static_cast<std::size_t>(i)], swatches);
    }

    toolSelector_ = new QComboBox(row);
    for (const ToolDescriptor& tool : Tools()) {
        toolSelector_->addItem(QString::fromUtf8(tool.name.data(), tool.name.size()));
    }
    toolSelector_->setCurrentIndex(0);
    toolSelector_->setGeometry(places_.toolSelector);
    const auto showTip = [this](int item) {
        if (item < 0 || item >= static_cast<int>(Tools().size())) return;
        const std::string_view tip = Tools()[static_cast<std::size_t>(item)].tooltip;
        toolSelector_->setToolTip(QString::fromUtf8(tip.data(), tip.size()));
    };
    showTip(0);
    // Only the tip follows the tool here: the tool itself is read where it is used.
    connect(toolSelector_, &QComboBox::currentIndexChanged, this, [this, showTip](int item) {
        showTip(item);
        if (session_) session_->showToolOutline();
    });

    if (sidePanel_) {
        for (const char* label : {"Paint", "dummy2", "dummy3", "dummy4"}) {
            sidePanel_->addTab(new QWidget, label);
        }
        sidePanel_->setCurrentIndex(0);
        connect(sidePanel_, &QTabWidget::currentChanged, this, [this] {
            route(Event{EventKind::Control, kSidePanelId, EventType::TabChanged});
        });
    }
    // The marker band lies on the window, over the panel in the wide layout.
    markerBandView_ = new ImageView(markerBand_, surface_);
    markerBandView_->resize(kMarkerBandWidth, kMarkerBandHeight);
}

QComboBox* MainWindow::buildColourSelector(QWidget* parent, int id, const QRect& place,
                                           int selected, std::span<const QIcon> swatches) {
    auto* selector = new QComboBox(parent);
    selector->setGeometry(place);
    selector->setEditable(false);
    selector->setIconSize(kSwatchSize);
    for (const QIcon& swatch : swatches) selector->addItem(swatch, QString());
    selector->setCurrentIndex(selected);
    connect(selector, &QComboBox::currentIndexChanged, this, [this, id] {
        route(Event{EventKind::Control, id, EventType::SelectionChanged});
    });
    return selector;
}

void MainWindow::buildMenuBar() {
    // The menu bar belongs inside the window, above the controls placed below it; a desktop's
    // global menu would take it out. Asking for none also spares the search for one on the
    // session bus at start-up.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    commands_.build(*this, *menuBar(), [this](const Command& row) {
        if (!keysIgnored()) route(CommandEvent(&row));
    });
    for (const int item :
         {kMenuDropReferenceImage, kMenuReferenceToSteps, kMenuReferenceToRampSteps}) {
        commands_.action(item)->setEnabled(false);  // until an image is there
    }
}

void MainWindow::buildSession() {
    session_ = std::make_unique<CanvasSession>(
        *state_, *canvas_, *requesters_,
        CanvasSession::Window{
            [this] { return selectorRamp(); },
            [this] { return toolSelector_->currentIndex(); },
            [this](const std::string& text) { label_->setCoordinates(text); },
            [this] { refreshPreviewPane(); },
            [this] { showReadout(); },
            [this] {
                return canvas_->canvasPixelAt({0, scrollArea_->verticalScrollBar()->value()}).y() /
                       kTileHeight;
            },
            [this] {
                const int top = scrollArea_->verticalScrollBar()->value();
                const int bottom = top + scrollArea_->viewport()->height() - 1;
                return std::pair{canvas_->canvasPixelAt({0, top}).y() / kTileHeight,
                                 canvas_->canvasPixelAt({0, bottom}).y() / kTileHeight};
            },
        });
    // Every save, the autosave and each way of ending write a floating block as if laid.
    keeper_.setPictureAsLaid([this] { return session_->pictureAsLaid(); });
}

Ramp MainWindow::selectorRamp() const {
    std::array<int, 4> items{};
    for (std::size_t i = 0; i < 4; ++i) items[i] = selectors_[i]->currentIndex();
    return ReadRamp(items);
}

void MainWindow::selectStep() {
    state_->selectedStep = StepUnderPointer(PointerXInControl(surface_, stepStrip_));
    showSelectedStep();
}

void MainWindow::showSelectedStep() {
    DrawMarkerBand(markerBand_, state_->marker, state_->selectedStep);
    placeMarkerBand();
    // Over another tab of the side panel the arrow would float over an empty page.
    markerBandView_->setVisible(!sidePanel_ || sidePanel_->currentIndex() == 0);
    markerBandView_->update();
}

void MainWindow::pickFromCell(const Event& event) {
    const CellPos pos = CellUnderPointer(event.x, event.y);
    std::array<int, 4> items{};
    for (std::size_t i = 0; i < 4; ++i) items[i] = selectors_[i]->currentIndex();
    const Pick pick = PickFromCell(state_->picture.at(pos.x, pos.y), items);
    // Each change is the selector's own event, which rebuilds the tiles when this turn ends.
    for (std::size_t i = 0; i < 4; ++i) selectors_[i]->setCurrentIndex(pick.selectorItems[i]);
    state_->selectedStep = pick.step;
    showSelectedStep();
}

void MainWindow::placeMarkerBand() {
    markerBandView_->move(MarkerBandOrigin(surface_, stepStrip_));
    markerBandView_->raise();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A tab page has its real place only once the panel is shown.
    placeMarkerBand();
}

void MainWindow::tabChanged() {
    if (sidePanel_->currentIndex() == 0) {
        selectStep();
    } else {
        markerBandView_->hide();
    }
}

void MainWindow::rebuildTiles() {
    state_->ramp = selectorRamp();
    BuildStepTiles(state_->ramp, state_->masks, state_->stepStrip, state_->tileTable);
    for (int i = 0; i < 4; ++i) {
        QComboBox* selector = selectors_[static_cast<std::size_t>(i)];
        selector->setToolTip(
            QString::fromStdString(ColourSelectorTip(i, selector->currentIndex())));
    }
    stepStrip_->update();
}

void MainWindow::followScroll() {
    const int top = canvas_->canvasPixelAt({0, scrollArea_->verticalScrollBar()->value()}).y();
    if (FollowScroll(top, state_->previewOffset)) {
        refreshPreviewPane();
    }
}

void MainWindow::refreshPreviewPane() {
    RefreshPaneImage(state_->preview, state_->previewOffset, PaneImageHeight(height()),
                     state_->previewPane);
    previewPane_->update();
}

void MainWindow::redrawAll() {
    RedrawPictureLater(state_->picture, state_->canvas, state_->preview);
    canvas_->update();
    refreshPreviewPane();
}

void MainWindow::moveInHistory(HistoryMove move) {
    ShadingState& s = *state_;
    const std::vector<std::uint32_t> written =
        move == HistoryMove::Undo ? s.history.undo(s.picture) : s.history.redo(s.picture);
    if (written.empty()) return;
    RedrawCellsLater(s.picture, s.canvas, s.preview, written);
    canvas_->update();  // paints what is in view; the rest is drawn when shown
    refreshPreviewPane();
    showReadout();  // the Step under the pointer
}

void MainWindow::undo() {
    // Ctrl+Z drops a gradient being dragged, or a floating block, and does nothing more.
    if (session_->dropDrag() || session_->floats()) {
        session_->dropFloating();
        showReadout();
    } else if (strokeUnderWay()) {
        waitingMoves_.push_back(HistoryMove::Undo);
    } else {
        moveInHistory(HistoryMove::Undo);
    }
}

void MainWindow::redo() {
    if (strokeUnderWay()) {
        waitingMoves_.push_back(HistoryMove::Redo);
    } else {
        moveInHistory(HistoryMove::Redo);
    }
}

// A Step chosen with a key or on the strip chooses "paint", unless the tool keeps it (the
// gradient's Steps start from the strip's).
void MainWindow::choosePaintForAStep() {
    const int item = toolSelector_->currentIndex();
    if (item < 0 || item >= static_cast<int>(Tools().size()) ||
        Tools()[static_cast<std::size_t>(item)].stepChoosesPaint) {
        toolSelector_->setCurrentIndex(ToolIndex("paint"));
    }
}

void MainWindow::chooseStep(int step) {
    choosePaintForAStep();
    state_->selectedStep = step;
    showSelectedStep();
}

void MainWindow::chooseTool(int item) {
    toolSelector_->setCurrentIndex(item);
}

void MainWindow::beginStroke() {
    state_->history.beginStep();
}

void MainWindow::endStroke() {
    // The tool may have ended the step itself; the waiting undo and redo run either way.
    if (state_->history.stepOpen()) state_->history.endStep(state_->picture);
    while (!waitingMoves_.empty()) {
        const HistoryMove move = waitingMoves_.front();
        waitingMoves_.pop_front();
        moveInHistory(move);
    }
}

void MainWindow::interruptStroke() {
    session_->interrupt();
    endStroke();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!finished_) route(Event{EventKind::CloseRequest, kMainWindowId});
    if (finished_) {
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::endBySignal() {
    if (finished_) return;
    if (!routing_) {
        route(Event{EventKind::CloseRequest, kSignalId});
        return;
    }
    // A row is showing a dialog: the picture is kept now, every dialog's loop ends, and no
    // new dialog opens on the way out.
    keeper_.endUnasked();
    requesters_->closeForGood();
    finished_ = true;
    QCoreApplication::exit(0);
}

void MainWindow::exitProgram(bool bySignal) {
    if (bySignal) {
        keeper_.endUnasked();
    } else if (!keeper_.endOnRequest()) {
        quitFlag_ = false;
        return;
    }
    finished_ = true;
    close();
}

}  // namespace karvo
