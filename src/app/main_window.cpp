#include "app/main_window.h"

#include <sys/stat.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLockFile>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/ids.h"
#include "app/tooltips.h"
#include "engine/render.h"
#include "engine/step_tiles.h"
#include "engine/tools.h"
#include "files/file_names.h"
#include "files/project_file.h"

namespace karvo {
namespace {

// The window whose picture the process's exit path saves when the window cannot end itself.
MainWindow* gLiveWindow = nullptr;

void SaveAtExit() {
    if (gLiveWindow && !gLiveWindow->finished()) gLiveWindow->saveAtUnexpectedExit();
}

// Qt ends the process with exit() when the display connection is lost; what runs on that path
// needs no display.
const bool kSaveAtExitInstalled = std::atexit(SaveAtExit) == 0;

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
      requesters_(requesters ? std::move(requesters) : std::make_unique<DialogRequesters>(this)),
      markerBand_(kMarkerBandWidth, kMarkerBandHeight) {
    const EventSink sink = [this](const Event& e) { turn(e); };
    buildWindow();
    buildPaneAndCanvas(sink);
    buildControlRow(sink);
    buildMenuBar();
    buildKeys();
    rebuildTiles();
    lockTheFolder();
    if (!refused_) loadTheAutosave();
    selectStep();
    if (!refused_) gLiveWindow = this;
}

MainWindow::~MainWindow() {
    if (gLiveWindow == this) gLiveWindow = nullptr;
}

// Two windows in one folder would each write autosave.ast, the last one closed silently
// replacing the other's picture.
void MainWindow::lockTheFolder() {
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(AutosavePath() + ".lock"));
    lock_->setStaleLockTime(0);  // stale only when its process has gone, however old
    if (lock_->tryLock(0)) return;
    if (lock_->error() != QLockFile::LockFailedError) {
        lock_.reset();  // a folder where no lock can be made: no autosave can be written either
        return;
    }
    qint64 pid = 0;
    QString host, program;
    lock_->getLockInfo(&pid, &host, &program);
    lock_.reset();
    refused_ = true;
    autosaveTimer_.stop();
    requesters_->message("KARVO",
                         QString("The picture of this folder is open in another KARVO window "
                                 "(process %1). This window ends without reading or writing %2.")
                             .arg(pid)
                             .arg(QString::fromStdString(PrintableName(AutosavePath()))));
}

void MainWindow::loadTheAutosave() {
    const std::string path = AutosavePath();
    const FileOutcome outcome = loadProject(path);
    struct stat info {};
    // Missing, or something other than a file (a folder, a pipe): the picture starts blank.
    if (outcome || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    saveRescueCopy(rescueInstead_);  // a failure here is told by the first autosave
    requesters_->message(
        "KARVO",
        QString("%1 could not be read: %2.\n\nThe picture starts blank, and %1 is not written "
                "over: this run saves the picture to %3.")
            .arg(QString::fromStdString(PrintableName(path)),
                 QString::fromStdString(outcome.reason),
                 QString::fromStdString(PrintableName(rescueInstead_))));
    std::fprintf(stderr, "karvo: %s could not be read (%s); saving to %s instead\n",
                 PrintableName(path).c_str(), outcome.reason.c_str(),
                 PrintableName(rescueInstead_).c_str());
}

std::string MainWindow::RescueFolder() {
    return (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/rescue")
        .toStdString();
}

// A new file in the rescue folder, named for the moment, unless path already names one.
FileOutcome MainWindow::saveRescueCopy(std::string& path) {
    if (path.empty()) {
        const QString folder = QString::fromStdString(RescueFolder());
        QDir().mkpath(folder);
        const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH-mm-ss");
        QString name = folder + "/" + stamp + ".ast";
        for (int n = 2; QFileInfo::exists(name); ++n) {
            name = QString("%1/%2-%3.ast").arg(folder, stamp).arg(n);
        }
        path = name.toStdString();
    }
    return SaveProject(path, state_->picture);
}

std::string MainWindow::savePath() const {
    return rescueInstead_.empty() ? AutosavePath() : rescueInstead_;
}

void MainWindow::saveAtUnexpectedExit() {
    std::string path = savePath();
    FileOutcome outcome = SaveProject(path, state_->picture);
    if (!outcome) {
        path.clear();
        outcome = saveRescueCopy(path);
    }
    if (outcome) {
        std::fprintf(stderr, "karvo: the picture is saved to %s\n", PrintableName(path).c_str());
    } else {
        std::fprintf(stderr, "karvo: the picture could not be saved: %s\n", outcome.reason.c_str());
    }
}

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
        turn(Event{EventKind::Timer, kAutosaveTimerId});
    });
    autosaveTimer_.start();
    surface_ = new QWidget(this);
    setCentralWidget(surface_);
}

void MainWindow::buildPaneAndCanvas(const EventSink& sink) {
    // The Preview and the pane's image are black until something is drawn.
    RefreshPaneImage(state_->preview, 0, places_.paneImageHeight, state_->previewPane);
    previewPane_ = new ImageView(state_->previewPane, surface_);
    previewPane_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    previewPane_->setLineWidth(2);
    previewPane_->setGeometry(places_.previewPane);

    scrollArea_ = new QScrollArea(surface_);
    scrollArea_->setGeometry(places_.scrollArea);
    scrollArea_->verticalScrollBar()->setSingleStep(kScrollStep);
    scrollArea_->horizontalScrollBar()->setSingleStep(kScrollStep);
    canvas_ = new CanvasView(state_->canvas, sink, scrollArea_);
    scrollArea_->setWidget(canvas_);
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { turn(Event{}); });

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
    toolSelector_->addItems({"lighten", "darken", "paint"});
    toolSelector_->setCurrentIndex(kLighten);
    toolSelector_->setGeometry(places_.toolSelector);
    toolSelector_->setToolTip(QString::fromStdString(ToolTip(kLighten)));
    // Only the tip follows the tool here: the tool itself is read where it is used.
    connect(toolSelector_, &QComboBox::currentIndexChanged, this,
            [this](int item) { toolSelector_->setToolTip(QString::fromStdString(ToolTip(item))); });

    if (sidePanel_) {
        for (const char* label : {"Paint", "dummy2", "dummy3", "dummy4"}) {
            sidePanel_->addTab(new QWidget, label);
        }
        sidePanel_->setCurrentIndex(0);
        connect(sidePanel_, &QTabWidget::currentChanged, this, [this] {
            turn(Event{EventKind::Control, kSidePanelId, EventType::TabChanged});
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
        turn(Event{EventKind::Control, id, EventType::SelectionChanged});
    });
    return selector;
}

void MainWindow::buildMenuBar() {
    // The menu bar belongs inside the window, above the controls placed below it; a desktop's
    // global menu would take it out. Asking for none also spares the search for one on the
    // session bus at start-up.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QMenu* file = menuBar()->addMenu("file");
    auto item = [this](QMenu* menu, const char* label, int id) {
        menu->addAction(label, this, [this, id] { turn(Event{EventKind::Menu, id}); });
    };
    item(file, "open", kMenuOpen);
    item(file, "save", kMenuSave);
    file->addSeparator();
    QMenu* exports = file->addMenu("export");
    item(exports, ".ANS", kMenuExportAnsi);
    item(exports, ".PNG", kMenuExportPng);
    file->addSeparator();
    item(file, "erase temporary file", kMenuEraseTemporaryFile);
    file->addSeparator();
    item(file, "quit", kMenuQuit);
    file->addSeparator();
    item(file, "about", kMenuAbout);
}

// Undo and redo are keys of the whole window, not menu items: the menu keeps its items and
// they keep no shortcuts.
void MainWindow::buildKeys() {
    auto key = [this](const QList<QKeySequence>& keys, int id) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, id] {
            turn(Event{EventKind::Control, id});
        });
    };
    key(QKeySequence::keyBindings(QKeySequence::Undo), kUndoKeyId);
    QList<QKeySequence> redo = QKeySequence::keyBindings(QKeySequence::Redo);
    const QKeySequence ctrlY(Qt::CTRL | Qt::Key_Y);
    if (!redo.contains(ctrlY)) redo.append(ctrlY);
    key(redo, kRedoKeyId);
}

Ramp MainWindow::selectorRamp() const {
    std::array<int, 4> items{};
    for (std::size_t i = 0; i < 4; ++i) items[i] = selectors_[i]->currentIndex();
    return ReadRamp(items);
}

void MainWindow::autosave() {
    if (refused_) return;
    const std::string path = savePath();
    const FileOutcome outcome = SaveProject(path, state_->picture);
    if (outcome) {
        autosaveFailureShown_ = false;
        exitFailedOnce_ = false;
        return;
    }
    // Said once, not every minute, until an autosave has worked again.
    if (autosaveFailureShown_) return;
    autosaveFailureShown_ = true;
    requesters_->message("KARVO", QString("The picture could not be saved to %1: %2.\n\nIt is "
                                          "not saved; save it under another name.")
                                      .arg(QString::fromStdString(PrintableName(path)),
                                           QString::fromStdString(outcome.reason)));
}

void MainWindow::leftOrRightAction(const Event& event, bool left) {
    const ActionOutcome outcome =
        ApplyAction(*state_, selectorRamp(), left ? MouseButton::Left : MouseButton::Right,
                    toolSelector_->currentIndex(), event.x, event.y);
    label_->setCoordinates(outcome.coordinatesText);
    if (outcome.stored) {
        canvas_->updateCell(outcome.stored->x, outcome.stored->y);
        refreshPreviewPane();
    }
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
    if (FollowScroll(scrollArea_->verticalScrollBar()->value(), state_->previewOffset)) {
        refreshPreviewPane();
    }
}

void MainWindow::refreshPreviewPane() {
    RefreshPaneImage(state_->preview, state_->previewOffset, PaneImageHeight(height()),
                     state_->previewPane);
    previewPane_->update();
}

FileOutcome MainWindow::loadProject(const std::string& path, History* history) {
    const FileOutcome outcome = LoadProject(path, state_->picture, history);
    if (!outcome) return outcome;
    RedrawPictureLater(state_->picture, state_->canvas, state_->preview);
    canvas_->update();
    refreshPreviewPane();
    return outcome;
}

void MainWindow::undoOrRedo(bool undo) {
    ShadingState& s = *state_;
    const bool changed = undo ? s.history.undo(s.picture, s.canvas, s.preview)
                              : s.history.redo(s.picture, s.canvas, s.preview);
    if (!changed) return;
    canvas_->update();  // paints what is in view; the rest is drawn when shown
    refreshPreviewPane();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!finished_) turn(Event{EventKind::CloseRequest, kMainWindowId});
    if (finished_) {
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::exitProgram(bool bySignal) {
    const auto finish = [this] {
        finished_ = true;
        gLiveWindow = nullptr;
        lock_.reset();  // the folder is free for the next window
        close();
    };
    if (refused_) return finish();
    // A signal ends the program whatever happens: stderr is all it can leave on the way.
    if (bySignal) {
        saveAtUnexpectedExit();
        return finish();
    }
    const std::string path = savePath();
    const FileOutcome outcome = SaveProject(path, state_->picture);
    if (outcome || quitWithoutSaving_) return finish();
    state_->quitFlag = false;
    if (!exitFailedOnce_) {
        // Losing the picture without a word is worse than staying open once more.
        exitFailedOnce_ = true;
        requesters_->message(
            "KARVO", QString("The picture could not be saved to %1: %2.\n\nSave it under "
                             "another name, or close again: it then goes to a rescue copy in %3.")
                         .arg(QString::fromStdString(PrintableName(path)),
                              QString::fromStdString(outcome.reason),
                              QString::fromStdString(PrintableName(RescueFolder()))));
        return;
    }
    std::string rescue;
    const FileOutcome rescued = saveRescueCopy(rescue);
    const QString told =
        rescued ? QString("The picture could not be saved to %1, so it is saved to %2.")
                      .arg(QString::fromStdString(PrintableName(path)),
                           QString::fromStdString(PrintableName(rescue)))
                : QString("The picture could not be saved to %1 (%2), nor to %3 (%4).")
                      .arg(QString::fromStdString(PrintableName(path)),
                           QString::fromStdString(outcome.reason),
                           QString::fromStdString(PrintableName(rescue)),
                           QString::fromStdString(rescued.reason));
    std::fprintf(stderr, "karvo: %s\n", told.toLocal8Bit().constData());
    if (rescued) {
        requesters_->message("KARVO", told);
        return finish();
    }
    quitWithoutSaving_ = true;
    requesters_->message("KARVO", told +
                                      "\n\nSave it under another name, or close again to "
                                      "quit without it.");
}

}  // namespace karvo
