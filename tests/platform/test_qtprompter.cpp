#include "platform/ui/widgets/qtcanceller.h"
#include "platform/ui/widgets/qtprompter.h"

#include <QAbstractButton>
#include "ensureapplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTextDocument>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

using QuadrelTest::ensureApplication;

// A project named as a page would be: a link, a picture of this machine.
const QString hostileName = QStringLiteral("<a href=\"file:///etc/passwd\">点此<img src=\"x.png\"></a>.qdrp");

// What a label shows as its reader sees it: rich text reduced to its words.
QString shownText(const QLabel *label)
{
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

struct SeenBox
{
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    bool seen = false;
};

// The box that shows while a message waits: looked at, then answered.
void lookAtNextBox(SeenBox *seen)
{
    QTimer::singleShot(0, [seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        seen->format = label->textFormat();
        seen->shown = shownText(label);
        seen->seen = true;
        box->buttons().first()->click();
    });
}

TEST(QtPrompter, EveryMessageShowsANameAsItIs)
{
    ensureApplication();
    QtPrompter prompter;
    const QString text = QStringLiteral("对不起！当前[") + hostileName + QStringLiteral("]工程已经打开！");
    const struct
    {
        const char *name;
        std::function<void()> ask;
    } kinds[] = {
        {"info", [&] { prompter.info(text); }},
        {"exclamation", [&] { prompter.exclamation(text); }},
        {"yes or no", [&] { prompter.yesNo(text); }},
        {"yes, no or cancel", [&] { prompter.yesNoCancel(text); }},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        SeenBox seen;
        lookAtNextBox(&seen);
        kind.ask();
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.shown, text);
    }
}

TEST(QtPrompter, TheBoxOfALongStepShowsItsTextAsItIs)
{
    ensureApplication();
    const QString text = QStringLiteral("正在读取") + hostileName;
    QtCanceller step(nullptr, text, QStringLiteral("Quadrel"));
    QProgressDialog *box = nullptr;
    QElapsedTimer clock;
    clock.start();
    // The box comes once the step has run a second; the test gives it ten.
    while (!box && clock.elapsed() < 10 * cancellableStepDelayMs) {
        step.stopRequested();
        box = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
    }
    ASSERT_NE(box, nullptr);
    const QLabel *label = box->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(shownText(label), text);
}

} // namespace
