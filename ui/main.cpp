#include "Unit1.h"

int main(int argc, char** argv) {
    vcl::TApplication application;
    vcl::Application->Initialize(argc, argv);
    vcl::Application->SetTitle(u"Unicode转GB2312工具");
    vcl::Application->CreateForm(frmMain);
    vcl::Application->Run();
    return 0;
}
