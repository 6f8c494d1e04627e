#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace Quadrel {

// BackgroundColor keeps a colour number as decimal text, red + green × 256 +
// blue × 65536, as the settings files have always stored it.
QString backgroundColorText(const QColor &color);
// The colour of a BackgroundColor text; invalid when the text is empty, not
// a colour number, or 0 (black, which stands for "none chosen").
QColor backgroundColorFromText(const QString &text);

// Fills widget's background with color.
void paintBackground(QWidget *widget, const QColor &color);

} // namespace Quadrel
