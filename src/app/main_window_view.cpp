// MainWindow's view: the zoom of the Canvas view, the keys that scroll it, a press on the
// preview pane, the readout in the menu bar's corner, the reference image, and the pace of a
// drag's paints.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "app/ids.h"
#include "app/main_window.h"
#include "engine/cell_writer.h"
#include "engine/readout.h"
#include "engine/render.h"

namespace karvo {
namespace {

const FileRequest kReferenceRequest{"reference image", "", kImageFilesPattern};

// Ctrl with the wheel zooms over the whole view, and the wheel with the space bar held scales
// the reference image: beside a Canvas narrower than the view the wheel reaches the viewport,
// which would scroll, so it is handed to the Canvas view.
class WheelBesideTheCanvas : public QObject {
  public:
    WheelBesideTheCanvas(QWidget* viewport, CanvasView* canvas)
        : QObject(viewport), viewport_(viewport), canvas_(canvas) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != viewport_ || event->type() != QEvent::Wheel) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier) && !canvas_->handOnReference()) {
            return false;
        }
        QWheelEvent handed(canvas_->mapFrom(viewport_, wheel->position()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                           wheel->modifiers(), wheel->phase(), wheel->inverted());
        QCoreApplication::sendEvent(canvas_, &handed);
        return true;
    }

  private:
    QWidget* viewport_;
    CanvasView* canvas_;
};

// The space bar anywhere in the window while it is wanted (a reference image shows): its
// press and release become held and let go, and no control sees it meanwhile (a focused combo
// box would open its list). A window that loses the focus lets it go.
class SpaceBarWatch : public QObject {
  public:
    SpaceBarWatch(QWidget* window, std::function<bool()> wanted, std::function<void(bool)> held)
        : QObject(window), window_(window), wanted_(std::move(wanted)), held_(std::move(held)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate && watched == window_ && down_) {
            down_ = false;
            held_(false);
            return false;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() != Qt::Key_Space || !widget || widget->window() != window_) return false;
        const bool press = event->type() == QEvent::KeyPress;
        if (!down_ && (!press || !wanted_())) return false;
        if (!key->isAutoRepeat() && press != down_) {
            down_ = press;
            held_(press);
        }
        return true;
    }

  private:
    QWidget* window_;
    std::function<bool()> wanted_;
    std::function<void(bool)> held_;
    bool down_ = false;
};

// While a pointer button is held the window paints at most once a frame of its screen: a
// pointer moves more often than a display shows, and a paint with its hand-over to the display
// costs more than the move. What waits is painted at the frame's end, or at once on a release.
class FramePacer : public QObject {
  public:
    explicit FramePacer(QWidget* window) : QObject(window), window_(window) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { paintNow(); });
        clock_.start();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            paintNow();
            return false;
        }
        if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
        const qint64 now = clock_.nsecsElapsed();
        const qint64 wait = last_ + frameNs() - now;
        if (QGuiApplication::mouseButtons() != Qt::NoButton && wait > 0) {
            // The window's repaint manager keeps the region until the request made later.
            if (!waiting_) timer_.start(static_cast<int>((wait + 999999) / 1000000));
            waiting_ = true;
            return true;
        }
        last_ = now;
        waiting_ = false;
        timer_.stop();
        return false;
    }

  private:
    void paintNow() {
        if (!waiting_) return;
        waiting_ = false;
        timer_.stop();
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
    }
    qint64 frameNs() const {
        const qreal hz = window_->screen() ? window_->screen()->refreshRate() : 0;
        return static_cast<qint64>(1e9 / (hz >= 24 && hz <= 1000 ? hz : 60));
    }
    QWidget* window_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    bool waiting_ = false;
};

}  // namespace

void MainWindow::buildView() {
    reference_ = std::make_unique<ReferenceImage>();
    canvas_->setReference(reference_.get());
    // The corner of the menu bar: the controls placed below it keep their places and sizes.
    readout_ = new QLabel(menuBar());
    readout_->setTextFormat(Qt::PlainText);
    readout_->setContentsMargins(0, 0, 8, 0);
    // The bar places its corner widget at the width it has when it is set, and not again when
    // the text changes: the label is as wide as the longest text it can show from the start.
    ReadoutState widest;
    widest.brushSize = Brush::kLargest;

    widest.smoothing = false;
    widest.zoom = kZoomLevels.front();
    widest.selection = kWholePicture;
    widest.pointer = CellPos{kVisibleColumns - 1, kVisibleRows - 1};
    widest.pointerStep = 11;
    widest.referenceOpacity = 75;
    int width = 0;
    for (const SymmetryMode symmetry :
         {SymmetryMode::LeftRight, SymmetryMode::TopBottom, SymmetryMode::FourFold}) {
        for (const int shape : {0, 1, 2, 3}) {
            widest.symmetry = symmetry;
            widest.floating = (shape & 1) != 0;
            widest.round = (shape & 2) != 0;
            width = std::max(width, readout_->fontMetrics().horizontalAdvance(
                                        QString::fromStdString(ReadoutText(widest))));
        }
    }
    readout_->setMinimumWidth(width + readout_->contentsMargins().right());
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    menuBar()->setCornerWidget(readout_, Qt::TopRightCorner);

    scrollArea_->viewport()->installEventFilter(
        new WheelBesideTheCanvas(scrollArea_->viewport(), canvas_));
    qApp->installEventFilter(new FramePacer(this));
    qApp->installEventFilter(new SpaceBarWatch(
        this, [this] { return reference_->shown() && !keysIgnored(); },
        [this](bool held) {
            route(Event{EventKind::Control, kSpaceBarId,
                        held ? EventType::KeyHeld : EventType::KeyLetGo});
        }));
    showReadout();
}

void MainWindow::viewEvent(const Event& e) {
    switch (e.source) {
        case kZoomWheelId:
            zoomBy(e.wheelSteps);
            break;
        case kPreviewPaneId:
            paneEvent(e);
            break;
        case kSpaceBarId:
            holdReference(e.type == EventType::KeyHeld);
            break;
        case kReferenceDragId:
        case kReferenceScaleId:
            referenceEvent(e);
            break;
        default:
            break;
    }
}

void MainWindow::zoomBy(int levels) {
    zoomTo(NextZoomLevel(zoomLevel_, levels));
}

void MainWindow::zoomToOne() {
    zoomTo(kOneToOneLevel);
}

void MainWindow::zoomTo(int level) {
    if (level == zoomLevel_) return;
    QWidget* viewport = scrollArea_->viewport();
    // The point of the viewport that keeps its Canvas point: the pointer's, or the middle.
    // The Canvas view knows the pointer while it is over it; over the viewport beside a Canvas
    // narrower than the view only the cursor does.
    QPointF kept(viewport->width() / 2.0, viewport->height() / 2.0);
    std::optional<QPointF> pointer = canvas_->pointerPosition();
    if (pointer) {
        kept = canvas_->mapTo(viewport, *pointer);
    } else if (const QPoint cursor = viewport->mapFromGlobal(QCursor::pos());
               viewport->rect().contains(cursor)) {
        kept = cursor;
        pointer = kept;
    }
    const QPointF canvasPoint = canvas_->canvasPointAt(canvas_->mapFrom(viewport, kept));
    zoomLevel_ = level;
    canvas_->setZoom(kZoomLevels[static_cast<std::size_t>(level)]);
    // The scroll bars have their new ranges now; each holds its value inside its range.
    const QPointF now = canvas_->viewPointOf(canvasPoint);
    scrollArea_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(now.x() - kept.x())));
    scrollArea_->verticalScrollBar()->setValue(static_cast<int>(std::lround(now.y() - kept.y())));
    // The Canvas moved under the pointer: the Cell under it and the outline follow.
    if (pointer) canvas_->pointerMovedTo(canvas_->mapFrom(viewport, kept));
    showReadout();
}

void MainWindow::scrollView(ViewScroll how) {
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    switch (how) {
        case ViewScroll::PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case ViewScroll::PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case ViewScroll::ToTheTop:
            bar->setValue(bar->minimum());
            break;
        case ViewScroll::ToTheEnd:
            centreRow(RowsAfterCrop(state_->picture) - 1);
            break;
    }
}

void MainWindow::centreRow(int row) {
    const double middle = row * kTileHeight + kTileHeight / 2.0;
    const double y =
        canvas_->viewPointOf({0, middle}).y() - scrollArea_->viewport()->height() / 2.0;
    scrollArea_->verticalScrollBar()->setValue(static_cast<int>(std::lround(y)));
}

void MainWindow::paneEvent(const Event& e) {
    // The drag keeps the pane's mapping from the press: the pane follows the scroll meanwhile,
    // and with its own mapping the view would run away from the pointer.
    if (e.type == EventType::LeftPressed) paneDragOffset_ = state_->previewOffset;
    if (!paneDragOffset_) return;
    if (e.type == EventType::LeftPressed || e.type == EventType::PointerMoved) {
        const int previewRow = *paneDragOffset_ + e.y;
        const int row = previewRow < 0 ? 0 : std::min(previewRow / 2, kVisibleRows - 1);
        centreRow(row);
    }
    if (!e.leftHeld) paneDragOffset_.reset();
}

void MainWindow::openReference() {
    const QString answer = requesters_->openFile(kReferenceRequest);
    if (answer.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReadReference read = ReadReferenceImage(answer);
    QApplication::restoreOverrideCursor();
    if (read.image.isNull()) {
        reportFailure("could not open the reference image", answer.toStdString(),
                      FileOutcome::Failure(read.failure));
        return;
    }
    const QRect before = reference_->bounds();
    reference_->take(std::move(read.image));
    holdReference(spaceHeld_);
    referenceChanged(before);
}

void MainWindow::dropReference() {
    const QRect before = reference_->bounds();
    reference_->drop();
    holdReference(spaceHeld_);
    referenceChanged(before);
}

// Shown or hidden, the image converts; a floating block is laid first, and the Cells change
// as one undo step.
void MainWindow::referenceToSteps(bool currentRamp) {
    if (!reference_->loaded()) return;
    session_->layFloating();
    ImageStepsOptions options;
    if (currentRamp) {
        std::array<int, 4> ramp{};
        for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = selectors_[i]->currentIndex();
        options.ramp = ramp;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReferenceSteps steps =
        reference_->toSteps(session_->selection().value_or(kWholePicture), options);
    CellWriter writer(*state_);
    for (int y = 0; y < steps.rows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kVisibleColumns + x;
            if (steps.include[i]) writer.put({x, y}, steps.cells[i]);
        }
    }
    session_->cellsWritten(writer.finish());
    QApplication::restoreOverrideCursor();
    showReadout();
}

void MainWindow::toggleReferenceShown() {
    if (!reference_->loaded()) return;
    reference_->setShown(!reference_->shown());
    holdReference(spaceHeld_);
    referenceChanged(reference_->bounds());
}

void MainWindow::cycleReferenceOpacity() {
    if (!reference_->shown()) return;
    const QRect before = reference_->bounds();
    reference_->cycleOpacity();
    referenceChanged(before);
}

// A drag or a wheel step with the space bar held.
void MainWindow::referenceEvent(const Event& e) {
    if (!reference_->shown()) return;
    const QRect before = reference_->bounds();
    switch (e.source) {
        case kReferenceDragId:
            if (e.type != EventType::LeftPressed) {
                reference_->moveBy(QPointF(QPoint(e.x, e.y) - referenceDragAt_));
            }
            referenceDragAt_ = QPoint(e.x, e.y);
            break;
        case kReferenceScaleId: {
            QPointF at = canvas_->canvasPointAt(canvas_->mapFrom(
                scrollArea_->viewport(), scrollArea_->viewport()->rect().center()));
            if (const std::optional<QPointF> pointer = canvas_->pointerPosition()) {
                at = canvas_->canvasPointAt(*pointer);
            }
            reference_->scaleAround(at, e.wheelSteps);
            break;
        }
        default:
            return;
    }
    referenceChanged(before);
}

void MainWindow::holdReference(bool held) {
    spaceHeld_ = held;
    canvas_->setHandOnReference(held && reference_->shown());
}

void MainWindow::referenceChanged(const QRect& before) {
    canvas_->updateCanvasRect(before.united(reference_->bounds()));
    for (const int item :
         {kMenuDropReferenceImage, kMenuReferenceToSteps, kMenuReferenceToRampSteps})
        commands_.action(item)->setEnabled(reference_->loaded());
    showReadout();
}

void MainWindow::showReadout() {
    if (!readout_) return;  // before the view is built
    ReadoutState r;
    r.brushSize = state_->brush.size;
    r.fill = session_->fillMode();
    r.symmetry = state_->brush.symmetry.mode;
    r.round = state_->brush.round;
    r.smoothing = session_->smoothing();
    r.zoom = canvas_->zoom();
    r.selection = session_->shownBlock();
    r.floating = session_->floats();
    if (reference_->shown()) r.referenceOpacity = reference_->opacity();
    if (const std::optional<QPoint> cell = canvas_->pointerCell()) {
        r.pointer = CellPos{cell->x(), cell->y()};
        r.pointerStep = session_->shownCell(*r.pointer).step;
    }
    readout_->setText(QString::fromStdString(ReadoutText(r)));
}

}  // namespace karvo
