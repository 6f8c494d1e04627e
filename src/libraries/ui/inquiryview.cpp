#include "libraries/ui/inquiryview.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

namespace Quadrel {

QString inquiryPluginFile()
{
    const QString name = QStringLiteral("/lib/quadrel/libquadrel_inquiry.so");
    QStringList installs;
    if (QCoreApplication::instance())
        installs << QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    // Programs run from the build (tests, benchmarks) find the install
    // tree through its seeds.
    const QString share = qEnvironmentVariable("QUADREL_SHARE");
    if (!share.isEmpty())
        installs << share + QStringLiteral("/../..");
    for (const QString &install : installs) {
        const QFileInfo plugin(install + name);
        if (plugin.isFile())
            return plugin.absoluteFilePath();
    }
    return QString();
}

InquiryViewFactory *inquiryViewFactory(QString *why)
{
    static InquiryViewFactory *factory = nullptr;
    if (factory)
        return factory;
    const QString file = inquiryPluginFile();
    QString reason = QStringLiteral("没有找到");
    if (!file.isEmpty()) {
        // The loader is let go without unloading: the windows made by the
        // plugin live on.
        QPluginLoader loader(file);
        factory = qobject_cast<InquiryViewFactory *>(loader.instance());
        if (factory)
            return factory;
        reason = loader.errorString();
    }
    if (why)
        *why = QStringLiteral("网上询价的网页组件(quadrel_inquiry)无法载入：") + reason;
    return nullptr;
}

} // namespace Quadrel
