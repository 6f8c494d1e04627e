// The plugin that builds the inquiry window (see inquiryview.h); the only
// code of the program that links Qt WebEngine.
#include "libraries/ui/frmxj.h"
#include "libraries/ui/inquiryview.h"

#include <QObject>
#include <QUrl>

namespace Quadrel {

class InquiryPlugin : public QObject, public InquiryViewFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuadrelInquiryViewFactory_iid)
    Q_INTERFACES(Quadrel::InquiryViewFactory)

public:
    QWidget *createWindow(Inquiry findjg, QWidget *parent) override { return new Frmxj(std::move(findjg), parent); }

    void showPage(QWidget *window, const QUrl &address) override
    {
        if (auto *inquiry = qobject_cast<Frmxj *>(window))
            inquiry->showPage(address);
    }

    InquiryOption option(const QWidget *window) override
    {
        const auto *inquiry = qobject_cast<const Frmxj *>(window);
        return inquiry ? inquiry->option() : ByCode;
    }
};

} // namespace Quadrel

#include "inquiryplugin.moc"
