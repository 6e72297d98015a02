// Small drawing helpers shared by the Canvas view, the image views and the tools' overlays.
#pragma once

#include <QImage>
#include <QRect>

#include "engine/image.h"

class QPainter;

namespace karvo {

// A QImage over the Image's own buffer; valid while the Image keeps its size.
QImage QImageOver(const Image& image);

// White inside black, so that it shows on any Step: a selection, the brush.
void PaintOutline(QPainter& painter, const QRect& rect);
// Yellow dashes inside black: a floating block, told apart from a selection at a glance.
void PaintFloatingOutline(QPainter& painter, const QRect& rect);

}  // namespace karvo
