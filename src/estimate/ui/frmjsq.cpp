/*
 * A top-level expression calculator: a notes pad above, an expression line and a read-only result
 * box below. Enter in the expression line shows EvaluateFormula's result and appends the line to
 * the notes unless the notes already contain it. Releasing the mouse over the notes queues an
 * evaluation of whatever text is then selected, into the same result box.
 */
#include "estimate/ui/frmjsq.h"

#include "common/formula.h"
#include "platform/ui/widgets/dialogfont.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace Quadrel {

// Qt::Window makes it a window of its own even with a parent.
Frmjsq::Frmjsq(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Frmjsq"));
    setWindowTitle(QStringLiteral("表达式计算器"));
    QFont font = songTiFont();
    font.setPointSize(9);
    setFont(font);

    auto *banner = new QLabel(QStringLiteral("简简单单,只在结果,但需注意过程......"), this);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("Text1"));
    auto *process = new QLabel(QStringLiteral("过程:"), this);
    m_expression = new QLineEdit(this);
    m_expression->setObjectName(QStringLiteral("Text2"));
    m_result = new QLineEdit(this);
    m_result->setObjectName(QStringLiteral("Text3"));
    m_result->setReadOnly(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(banner, 0, 0, 1, 3);
    layout->addWidget(m_notes, 1, 0, 1, 3);
    layout->addWidget(process, 2, 0);
    layout->addWidget(m_expression, 2, 1);
    layout->addWidget(m_result, 2, 2);
    layout->setColumnStretch(1, 3);
    layout->setColumnStretch(2, 1);

    connect(m_expression, &QLineEdit::returnPressed, this, &Frmjsq::evaluateLine);
    // Mouse events of a QPlainTextEdit reach its viewport, so the filter watches the viewport.
    m_notes->viewport()->installEventFilter(this);
    resize(420, 300);
}

bool Frmjsq::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_notes->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // After the edit has taken the release, so the selection is final.
        const bool handled = QWidget::eventFilter(watched, event);
        // Queued, it runs once control returns to the event loop, after the edit has finished with
        // the release.
        QMetaObject::invokeMethod(this, &Frmjsq::evaluateSelection, Qt::QueuedConnection);
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

void Frmjsq::evaluateSelection()
{
    const QString selected = m_notes->textCursor().selectedText();
    // A plain click selects nothing and leaves the previous result shown.
    if (!selected.isEmpty())
        m_result->setText(EvaluateFormula(selected));
}

void Frmjsq::evaluateLine()
{
    const QString line = m_expression->text();
    m_result->setText(EvaluateFormula(line));
    // A substring test: with "1+2*3" already in the notes, "1+2" is evaluated but not appended.
    if (m_notes->toPlainText().contains(line))
        return;
    QTextCursor cursor = m_notes->textCursor();
    // The selection is replaced by itself followed by a tab and the line; with no selection, the
    // tab and line go in at the cursor.
    cursor.insertText(cursor.selectedText() + QLatin1Char('\t') + line);
    m_notes->setTextCursor(cursor);
}

} // namespace Quadrel
