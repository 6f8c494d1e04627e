#include "libraries/ui/frmxj.h"
#include "net/nethelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// The first start of the browser engine takes seconds on a loaded machine.
constexpr int EngineWait = 60000;

bool waitFor(const std::function<bool()> &done)
{
    return QuadrelTest::waitFor(done, EngineWait);
}

// Every page holds one thing to click, filling its top left corner, so a
// click there is the user's click on it.
QByteArray pageWith(const char *title, const char *clickable)
{
    return QByteArray("<html><head><meta charset='utf-8'><title>") + title
           + "</title><style>#go{position:absolute;left:0;top:0;width:400px;height:120px;display:block;"
             "margin:0;padding:0;font-size:40px}</style></head><body>"
           + clickable + "</body></html>";
}

// Local pages for the inquiry window and the window on screen.
struct InquiryFixture
{
    InquiryFixture()
        : window([this](int option, const QString &text) { asked.append({option, text}); })
    {
        write("a.html", pageWith("A", "<a id='go' href='b.html'>B</a>"));
        write("b.html", pageWith("B", "<a id='go' href='a.html'>A</a>"));
        write("blank.html", pageWith("N", "<a id='go' href='c.html' target='_blank'>C</a>"));
        write("open.html", pageWith("O", "<button id='go' onclick=\"window.open('c.html')\">C</button>"));
        write("c.html", pageWith("C", "<p id='go'>C</p>"));
        window.show();
    }

    void write(const char *name, const QByteArray &html)
    {
        QuadrelTest::writeBytes(folder.filePath(QString::fromLatin1(name)), html);
    }
    QUrl page(const char *name) const { return QUrl::fromLocalFile(folder.filePath(QString::fromLatin1(name))); }
    QString title() const { return window.view()->title(); }

    // Loads the page as findjg does and waits until it is on screen.
    bool open(const char *name, const char *title)
    {
        window.showPage(page(name));
        return shows(title);
    }
    bool shows(const char *title)
    {
        return waitFor([&] { return window.view()->title() == QLatin1String(title); });
    }
    // The user's click on the page's one thing to click.
    void clickOnPage()
    {
        QWidget *surface = window.view()->focusProxy();
        ASSERT_NE(surface, nullptr);
        const QPointF at(60, 40);
        const QPointF global = surface->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(surface, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, {}, {});
        QApplication::sendEvent(surface, &release);
    }

    QTemporaryDir folder;
    QList<QPair<int, QString>> asked;
    Frmxj window;
};

} // namespace

// A link followed, then back and forward through the strip's buttons, each
// named by where it goes.
TEST(InquiryWindow, BackAndForwardWalkThePagesSeen)
{
    InquiryFixture f;
    EXPECT_EQ(f.window.backButton()->text(), QStringLiteral("<<后退"));
    EXPECT_EQ(f.window.forwardButton()->text(), QStringLiteral("向前>>"));
    ASSERT_TRUE(f.open("a.html", "A")) << f.title().toStdString();
    EXPECT_FALSE(f.window.backButton()->isEnabled());

    f.clickOnPage();
    ASSERT_TRUE(f.shows("B")) << f.title().toStdString();
    EXPECT_TRUE(waitFor([&] { return f.window.backButton()->isEnabled(); }));
    EXPECT_FALSE(f.window.forwardButton()->isEnabled());

    f.window.backButton()->click();
    EXPECT_TRUE(f.shows("A")) << f.title().toStdString();
    EXPECT_TRUE(waitFor([&] { return f.window.forwardButton()->isEnabled(); }));

    f.window.forwardButton()->click();
    EXPECT_TRUE(f.shows("B")) << f.title().toStdString();
    EXPECT_EQ(f.window.view()->url(), f.page("b.html"));
}

// A page asking for a new window gets its page in the inquiry view, no
// second window opens, and back returns to the page that asked.
TEST(InquiryWindow, ANewWindowRequestStaysInTheView)
{
    struct Case
    {
        const char *name;
        const char *page;
        const char *title;
    };
    const Case cases[] = {
        {"link with target=_blank", "blank.html", "N"},
        {"window.open", "open.html", "O"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InquiryFixture f;
        const int windows = QApplication::topLevelWidgets().size();
        ASSERT_TRUE(f.open(c.page, c.title)) << f.title().toStdString();

        f.clickOnPage();
        EXPECT_TRUE(f.shows("C")) << f.title().toStdString();
        EXPECT_EQ(f.window.view()->url(), f.page("c.html"));
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);

        f.window.backButton()->click();
        EXPECT_TRUE(f.shows(c.title)) << f.title().toStdString();
    }
}

// The history combo: what the user asked for is asked with the option
// ticked and listed once; an empty text asks nothing.
TEST(InquiryWindow, TheHistoryListsWhatWasAsked)
{
    InquiryFixture f;
    QComboBox *history = f.window.history();
    f.window.options()->button(1)->setChecked(true);
    const auto ask = [&](const QString &text) {
        history->setEditText(text);
        // The key reaches the combo, which has the focus, as the user's does.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, {});
        QApplication::sendEvent(history, &enter);
    };
    ask(QStringLiteral("钢管"));
    ask(QStringLiteral("光缆"));
    ask(QStringLiteral("钢管"));
    ask(QString());
    QStringList listed;
    for (int n = 0; n < history->count(); ++n)
        listed.append(history->itemText(n));
    EXPECT_EQ(listed, (QStringList {QStringLiteral("钢管"), QStringLiteral("光缆")}));
    EXPECT_EQ(f.asked, (QList<QPair<int, QString>> {{1, QStringLiteral("钢管")}, {1, QStringLiteral("光缆")},
                                                     {1, QStringLiteral("钢管")}}));

    // Choosing a listed entry asks again.
    history->setCurrentIndex(1);
    emit history->activated(1);
    EXPECT_EQ(f.asked.last(), qMakePair(1, QStringLiteral("光缆")));
}
