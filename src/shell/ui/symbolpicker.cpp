#include "shell/ui/symbolpicker.h"

#include "shell/specialsymbols.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

const char *const kReadyHint = "点击符号,插入到正在输入的单元格或文本框";
const char *const kNoTargetHint = "请先点选要插入符号的单元格或文本框";

QLineEdit *lineEditOf(QWidget *widget)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line;
    if (auto *list = qobject_cast<QComboBox *>(widget))
        return list->isEditable() ? list->lineEdit() : nullptr;
    return nullptr;
}

// A text box of any kind that can be typed in: the symbol goes in at the
// cursor, over a selection, as a typed character would.
bool insertIntoTextBox(QWidget *widget, const QString &symbol)
{
    if (QLineEdit *line = lineEditOf(widget)) {
        if (line->isReadOnly() || !line->isEnabled())
            return false;
        line->insert(symbol);
        return true;
    }
    if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
        if (edit->isReadOnly() || !edit->isEnabled())
            return false;
        edit->insertPlainText(symbol);
        return true;
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget)) {
        if (edit->isReadOnly() || !edit->isEnabled())
            return false;
        edit->insertPlainText(symbol);
        return true;
    }
    return false;
}

// The current cell of a grid: opened as a double click would, the symbol
// added to its text and Enter given to the editor, so the grid's own
// checks and recomputation store it as typed text.
bool insertIntoCurrentCell(QAbstractItemView *view, const QString &symbol)
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || !(current.flags() & Qt::ItemIsEditable) || !view->isEnabled())
        return false;
    if (!view->indexWidget(current))
        view->edit(current);
    QWidget *editor = view->indexWidget(current);
    QLineEdit *line = lineEditOf(editor);
    if (!line || line->isReadOnly())
        return false;
    line->end(false);
    line->insert(symbol);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(editor, &press);
    return true;
}

} // namespace

SymbolPicker::SymbolPicker(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("symbolPicker"));
    setWindowTitle(QStringLiteral("工程特殊符号"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    const QStringList &symbols = specialSymbols();
    const int perRow = 8;
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    for (int n = 0; n < symbols.size(); ++n) {
        auto *button = new QToolButton(this);
        button->setText(symbols.at(n));
        button->setFont(font);
        button->setToolTip(symbols.at(n));
        button->setFixedSize(34, 30);
        button->setAutoRaise(false);
        // A click must not take the keyboard from the text being typed.
        button->setFocusPolicy(Qt::NoFocus);
        const QString symbol = symbols.at(n);
        connect(button, &QToolButton::clicked, this, [this, symbol] { insert(symbol); });
        grid->addWidget(button, n / perRow, n % perRow);
    }
    layout->addLayout(grid);
    m_hint = new QLabel(QString::fromUtf8(kReadyHint), this);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    setFocusPolicy(Qt::NoFocus);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

void SymbolPicker::follow(QWidget *now)
{
    // The picker itself is never the place: a click on it leaves the
    // place where the user was typing.
    if (now && now != this && !isAncestorOf(now))
        m_target = now;
}

void SymbolPicker::showFor(QWidget *target)
{
    follow(target);
    m_hint->setText(QString::fromUtf8(kReadyHint));
    show();
    raise();
}

bool SymbolPicker::insert(const QString &symbol)
{
    QWidget *target = m_target;
    bool done = false;
    if (target && target->isVisible()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(target))
            done = insertIntoCurrentCell(view, symbol);
        else
            done = insertIntoTextBox(target, symbol);
    }
    m_hint->setText(QString::fromUtf8(done ? kReadyHint : kNoTargetHint));
    if (done && m_target) {
        // Typing goes on where the symbol went.
        m_target->activateWindow();
        m_target->setFocus();
    }
    return done;
}

QAbstractButton *SymbolPicker::button(const QString &symbol) const
{
    for (QToolButton *button : findChildren<QToolButton *>()) {
        if (button->text() == symbol)
            return button;
    }
    return nullptr;
}

QString SymbolPicker::hint() const
{
    return m_hint->text();
}

} // namespace Quadrel
