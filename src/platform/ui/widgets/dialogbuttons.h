#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace Quadrel {

// 确定 and 取消 of a dialog, right-aligned in a row of their own that the
// caller adds to its layout.
struct DialogButtons
{
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QHBoxLayout *row = nullptr;
};
DialogButtons okCancelButtons(QWidget *dialog);

} // namespace Quadrel
