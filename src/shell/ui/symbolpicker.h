#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace Quadrel {

// 工程特殊符号: a small palette of the symbols estimates are written with.
// It floats beside the main window without taking the keyboard, so the
// text box or grid cell the user was typing in keeps its cursor, and a
// click on a symbol puts it there.
class SymbolPicker : public QWidget
{
    Q_OBJECT

public:
    explicit SymbolPicker(QWidget *parent);

    // Shown, with the widget the keyboard is in as the place of the next
    // pick; later the place follows the keyboard through the program.
    void showFor(QWidget *target);
    QWidget *target() const { return m_target; }

    // Puts symbol where the user was typing: a text box at its cursor; an
    // open grid cell at its cursor, stored when the user leaves it as typed
    // text is; the current cell of a grid that is not being edited opened,
    // the symbol added to its end and stored as if typed and Enter pressed.
    // False, and a word in the picker, when nothing there takes text.
    bool insert(const QString &symbol);

    QAbstractButton *button(const QString &symbol) const;
    QString hint() const;

private:
    void follow(QWidget *now);

    QPointer<QWidget> m_target;
    QLabel *m_hint = nullptr;
};

} // namespace Quadrel
