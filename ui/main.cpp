#include <QGuiApplication>

#include "Unit1.h"

int main(int argc, char** argv) {
    vcl::TApplication application;
    vcl::Application->Initialize(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(BINHEX_APP_ID));  // Wayland's icon
    vcl::Application->SetTitle(QStringLiteral("Unicode转GB2312工具"));
    vcl::Application->CreateForm(frmMain);
    vcl::Application->Run();
    return 0;
}
