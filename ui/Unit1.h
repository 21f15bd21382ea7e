// The main window: text in the upper box, its conversion in the lower one.
#pragma once

#include <cstddef>

#include "platform/vcl/Vcl.h"

// The maker's home page, which the link label opens.
inline constexpr char kMakerHomePage[] = "https://www.quorel.example.com/";

class TfrmMain : public vcl::TForm {
  public:  // published
    vcl::TButton* Button1;
    vcl::TEdit* Edit1;
    vcl::TButton* Button2;
    vcl::TEdit* Edit2;
    vcl::TButton* Button3;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;

    void Button1Click(vcl::TObject* Sender);
    void Button2Click(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
    void Label3MouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void Label3MouseLeave(vcl::TObject* Sender);
    void Label3Click(vcl::TObject* Sender);
    void EditTooLong(vcl::TObject* Sender, std::ptrdiff_t Length, bool Pasted);

  public:
    TfrmMain();
};

extern TfrmMain* frmMain;
