#include "libraries/inquirynavigation.h"
#include "libraries/ui/frmxj.h"
#include "net/nethelpers.h"
#include "support/loopbackserver.h"
#include "support/recordingdesktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QWebEngineView>

#include <memory>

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

// The site's pages, served on the loopback address, and the window on
// screen; what it hands to the desktop is recorded.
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
        QuadrelTest::LoopbackServer::Answer answer;
        answer.body = html;
        answer.contentType = "text/html; charset=utf-8";
        server.set(QByteArray("/") + name, answer);
    }
    QUrl page(const char *name) const
    {
        return QUrl(QStringLiteral("http://") + server.host() + QLatin1Char('/') + QString::fromLatin1(name));
    }
    QString title() const { return window.view()->title(); }

    // Loads the page as findjg does and waits until it is on screen.
    bool open(const char *name, const char *title)
    {
        window.showPage(page(name));
        return shows(title);
    }
    // The page of that title on screen, loaded whole and laid out, so that
    // a click finds what it is meant for.
    bool shows(const char *title)
    {
        if (!waitFor([&] { return window.view()->title() == QLatin1String(title); }))
            return false;
        // The answers may come after the wait: they go where they outlive it.
        const auto state = std::make_shared<QString>();
        const bool complete = waitFor([&] {
            window.view()->page()->runJavaScript(QStringLiteral("document.readyState"),
                                                 [state](const QVariant &v) { *state = v.toString(); });
            return *state == QLatin1String("complete");
        });
        QuadrelTest::waitFor([] { return false; }, 300);
        return complete;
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
    // The pages asked for, without the browser's own look for an icon.
    QList<QByteArray> requests() const
    {
        QList<QByteArray> asked = server.requests();
        asked.removeAll(QByteArrayLiteral("/favicon.ico"));
        return asked;
    }

    QuadrelTest::LoopbackServer server;
    QuadrelTest::RecordingDesktop desktop;
    QList<QPair<int, QString>> asked;
    Frmxj window;
};

// Catches what the web engine would hand to the desktop by itself.
class SchemeCatcher : public QObject
{
    Q_OBJECT

public:
    explicit SchemeCatcher(const QString &scheme) : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~SchemeCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    Q_INVOKABLE void open(const QUrl &url) { opened.append(url); }

    QList<QUrl> opened;

private:
    QString m_scheme;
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

// The site is asked over https first; a site that makes no https
// connection is asked over http, and from then on straight away.
TEST(InquiryWindow, TheSiteIsAskedOverHttpsFirst)
{
    InquiryFixture f;
    ASSERT_TRUE(f.open("a.html", "A")) << f.title().toStdString();
    const QList<QByteArray> first = f.requests();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.first(), QByteArrayLiteral("(https)"));
    EXPECT_EQ(first.last(), QByteArrayLiteral("/a.html"));
    EXPECT_EQ(f.window.view()->url(), f.page("a.html"));

    ASSERT_TRUE(f.open("c.html", "C")) << f.title().toStdString();
    EXPECT_EQ(f.requests().mid(first.size()), QList<QByteArray> {QByteArrayLiteral("/c.html")});
}

// Whatever a page of the site offers, the view stays on the site: a page of
// another site goes to the desktop's browser when the user clicks for it,
// and nothing else leaves the window, least of all to a program of the
// desktop.
TEST(InquiryWindow, TheViewStaysOnTheSite)
{
    const char *elsewhere = "http://quadrel-elsewhere.invalid/p";
    const struct
    {
        const char *name;
        QByteArray clickable;
        QStringList toDesktop;
    } cases[] = {
        {"window.open of a data: page",
         "<button id='go' onclick=\"window.open('data:text/html,<title>D</title>D')\">D</button>", {}},
        {"a new window of a data: page", "<a id='go' href='data:text/html,<title>D</title>D' target='_blank'>D</a>",
         {}},
        {"a link to a file of this machine", "<a id='go' href='file:///etc/hostname'>F</a>", {}},
        {"a link of a scheme a program of the desktop takes", "<a id='go' href='quadreltest:run'>U</a>", {}},
        {"a link to another site", QByteArray("<a id='go' href='") + elsewhere + "'>E</a>",
         {QString::fromLatin1(elsewhere)}},
        {"a new window of another site", QByteArray("<a id='go' href='") + elsewhere + "' target='_blank'>E</a>",
         {QString::fromLatin1(elsewhere)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InquiryFixture f;
        SchemeCatcher catcher(QStringLiteral("quadreltest"));
        const int windows = QApplication::topLevelWidgets().size();
        f.write("offer.html", pageWith("P", c.clickable.constData()));
        ASSERT_TRUE(f.open("offer.html", "P")) << f.title().toStdString();
        f.clickOnPage();
        // What goes to the desktop goes at once; a moment shows that
        // nothing else went anywhere.
        if (!c.toDesktop.isEmpty())
            waitFor([&] { return !f.desktop.opened.isEmpty(); });
        QuadrelTest::waitFor([] { return false; }, 1500);
        EXPECT_EQ(f.desktop.opened.join(u'|').toStdString(), c.toDesktop.join(u'|').toStdString());
        EXPECT_TRUE(catcher.opened.isEmpty());
        EXPECT_EQ(f.title().toStdString(), "P");
        EXPECT_EQ(f.window.view()->url(), f.page("offer.html"));
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    }
}

// The rule of the window, case by case.
TEST(InquiryNavigation, OnlyTheSitesPagesStay)
{
    const QUrl site(QStringLiteral("http://jg.example.com:8080/down/jglist.asp?cjid=1"));
    const struct
    {
        const char *url;
        bool userClicked;
        InquiryNavigation expected;
    } cases[] = {
        {"http://jg.example.com:8080/down/jglist.asp?mc=x", false, InquiryNavigation::InView},
        {"https://JG.example.com:8080/a", false, InquiryNavigation::InView},
        {"http://jg.example.com/a", true, InquiryNavigation::Desktop},          // another port, another site
        {"http://www.jg.example.com:8080/a", true, InquiryNavigation::Desktop}, // another host
        {"https://other.example.org/a", true, InquiryNavigation::Desktop},
        {"https://other.example.org/a", false, InquiryNavigation::Refused},
        {"data:text/html,<b>x</b>", true, InquiryNavigation::Refused},
        {"file:///etc/passwd", true, InquiryNavigation::Refused},
        {"javascript:alert(1)", true, InquiryNavigation::Refused},
        {"mailto:a@example.com", true, InquiryNavigation::Refused},
        {"quadreltest:run", true, InquiryNavigation::Refused},
        {"ftp://jg.example.com:8080/a", true, InquiryNavigation::Refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(inquiryNavigation(QUrl(QString::fromLatin1(c.url)), site, c.userClicked), c.expected);
    }
    EXPECT_EQ(secureAddress(site), QUrl(QStringLiteral("https://jg.example.com:8080/down/jglist.asp?cjid=1")));
    EXPECT_TRUE(inquiryFrameAllowed(QUrl(QStringLiteral("about:blank"))));
    EXPECT_TRUE(inquiryFrameAllowed(QUrl(QStringLiteral("https://ads.example.org/f"))));
    EXPECT_FALSE(inquiryFrameAllowed(QUrl(QStringLiteral("data:text/html,x"))));
    EXPECT_FALSE(inquiryFrameAllowed(QUrl(QStringLiteral("file:///etc/passwd"))));
}

#include "test_frmxj.moc"
