#pragma once

#include "libraries/priceinquiry.h"

#include <QString>
#include <QtPlugin>

#include <functional>

class QUrl;
class QWidget;

namespace Quadrel {

// The inquiry window (Frmxj) shows the site's pages with Qt WebEngine, a
// library so large that merely linking it cost every start of the program
// about half a second, for a window most users never open. The window is
// therefore built by a plugin of ours (quadrel_inquiry, next to the
// program in lib/quadrel), loaded the first time the window opens.
class InquiryViewFactory
{
public:
    // findjg(option, text): the main window's inquiry, as Frmxj takes it.
    using Inquiry = std::function<void(InquiryOption option, const QString &text)>;

    virtual ~InquiryViewFactory() = default;
    // A new inquiry window asking findjg, a tool window of parent.
    virtual QWidget *createWindow(Inquiry findjg, QWidget *parent) = 0;
    // The page findjg asks for, opened in a window createWindow made.
    virtual void showPage(QWidget *window, const QUrl &address) = 0;
    // The option ticked in such a window.
    virtual InquiryOption option(const QWidget *window) = 0;
};

// The plugin's file where this program is installed, or empty when there
// is none.
QString inquiryPluginFile();

// The plugin, loaded once on first use; nullptr, with a message for the
// user in why, when it is not installed or does not load.
InquiryViewFactory *inquiryViewFactory(QString *why = nullptr);

} // namespace Quadrel

#define QuadrelInquiryViewFactory_iid "org.quadrel.InquiryViewFactory/1"
Q_DECLARE_INTERFACE(Quadrel::InquiryViewFactory, QuadrelInquiryViewFactory_iid)
