// The program's style: the desktop's own, with one start-up cost deferred.
#pragma once

#include <QProxyStyle>

namespace karvo {

// Qt's styles read the menu bar's extension arrow from image files when a menu bar is made.
// Reading one asks every image format plugin whether it can, which loads them all (about
// 3 ms before the window shows); here the arrow is read when it is first drawn, which is only
// when the menus do not fit.
class ProgramStyle : public QProxyStyle {
  public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace karvo
