#include "App/AppComposition.h"
#include "DesignSystem/StudioAppearance.h"
#include "Foundation/AppInfo.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(zoduze::AppInfo::displayName));
    QApplication::setApplicationVersion(zoduze::AppInfo::version());
    zoduze::StudioAppearance::applyDark();
    // The program ends with its last window, whichever that is.
    QApplication::setQuitOnLastWindowClosed(true);

    zoduze::AppComposition composition;
    return app.exec();
}
