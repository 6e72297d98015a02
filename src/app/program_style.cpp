/*
 * Passes every standard icon request to the base style except the two toolbar extension arrows.
 * For those it returns an icon whose engine keeps only the base style, which arrow and a layout
 * direction. It asks the base style for the real icon the first time that icon is painted, sized
 * or checked, and keeps the result.
 */
#include "app/program_style.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

namespace karvo {
namespace {

// Stands for the base style's icon and asks the base style for it on first use.
class DeferredIconEngine : public QIconEngine {
  public:
    DeferredIconEngine(QStyle* base, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
        : base_(base), which_(which), direction_(direction) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
        return icon().pixmap(size, 1.0, mode, state);  // size is in device pixels here
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // Even a null check loads the icon.
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("karvo-deferred"); }
    // A copy carries loaded_ and icon_, so copying a loaded engine does not ask the base style
    // again.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

  private:
    const QIcon& icon() {
        // loaded_ is set even when the base style has gone, so the icon stays empty and nothing is
        // asked again.
        if (!loaded_ && base_) {
            QStyleOption option;
            option.direction = direction_;
            icon_ = base_->standardIcon(which_, &option);
        }
        loaded_ = true;
        return icon_;
    }

    // Turns null if the base style is destroyed before the first use.
    QPointer<QStyle> base_;
    QStyle::StandardPixmap which_;
    Qt::LayoutDirection direction_;
    bool loaded_ = false;
    QIcon icon_;
};

}  // namespace

QIcon ProgramStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (which != SP_ToolBarHorizontalExtensionButton &&
        which != SP_ToolBarVerticalExtensionButton) {
        return QProxyStyle::standardIcon(which, option, widget);
    }
    // Read now, because the option is not kept for the deferred load.
    const Qt::LayoutDirection direction =
        option ? option->direction : QGuiApplication::layoutDirection();
    return QIcon(new DeferredIconEngine(baseStyle(), which, direction));
}

}  // namespace karvo
