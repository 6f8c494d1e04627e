/*
 * Converts colours to and from the decimal text BackgroundColor stores, and paints a widget's
 * background with a chosen colour.
 */
#include "estimate/ui/backgroundcolor.h"

#include <QWidget>

namespace Quadrel {

QString backgroundColorText(const QColor &color)
{
    // Red is the low byte: red 255, green 128, blue 0 gives 255 + 128 × 256 = 33023.
    return QString::number(color.red() + color.green() * 256 + color.blue() * 65536);
}

QColor backgroundColorFromText(const QString &text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    // Rejects text that is not an integer, 0, negatives, and anything above the three-byte range.
    if (!ok || number <= 0 || number > 0xFFFFFF)
        return QColor();
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

void paintBackground(QWidget *widget, const QColor &color)
{
    if (!widget || !color.isValid())
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    // Without auto-fill the Window colour set above is not drawn behind the widget.
    widget->setAutoFillBackground(true);
}

} // namespace Quadrel
