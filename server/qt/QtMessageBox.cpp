#include "server/qt/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "server/qt/QtText.h"

namespace TavroServer {

namespace {

QMessageBox::Icon IconOf(Tavro::MessageIcon icon) {
    switch (icon) {
        case Tavro::MessageIcon::Information: return QMessageBox::Information;
        case Tavro::MessageIcon::Warning: return QMessageBox::Warning;
        case Tavro::MessageIcon::Error: return QMessageBox::Critical;
        case Tavro::MessageIcon::Question: return QMessageBox::Question;
        case Tavro::MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(Tavro::MessageButtons buttons) {
    switch (buttons) {
        case Tavro::MessageButtons::OKCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case Tavro::MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case Tavro::MessageButtons::OK: break;
    }
    return QMessageBox::Ok;
}

void ShowHere(const Tavro::MessageBoxShown& shown) {
    // Over the window that is shown modally, when there is one.
    QMessageBox box(IconOf(shown.icon), FromBytes(shown.caption), FromBytes(shown.text), ButtonsOf(shown.buttons),
                    QApplication::activeModalWidget());
    box.setObjectName(QStringLiteral("TavroMessageBox"));
    box.setTextFormat(Qt::PlainText);  // error texts quote files and cards: never markup
    box.exec();
}

}  // namespace

void QtMessageBox::Show(const Tavro::MessageBoxShown& box) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No window system was started: the box goes to standard error.
        Tavro::ConsoleMessageBox().Show(box);
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        ShowHere(box);
        return;
    }
    QMetaObject::invokeMethod(
        app, [box] { ShowHere(box); }, Qt::BlockingQueuedConnection);
}

}  // namespace TavroServer
