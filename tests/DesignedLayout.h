// The main window's controls as designed, which the window tests of every backend check the
// form against.
#pragma once

#include "platform/vcl/Vcl.h"

namespace designed {

struct Geometry {
    const char* name;
    int left, top, width, height;  // -1: the label's own size
    vcl::TAnchors anchors;
};

// In the form's client area of 567 x 180.
inline const Geometry kControls[] = {
    {"Label1", 16, 8, -1, -1, vcl::akLeft | vcl::akTop},
    {"Edit1", 16, 32, 537, 20, vcl::akLeft | vcl::akTop | vcl::akRight},
    {"Button1", 16, 64, 97, 25, vcl::akLeft | vcl::akTop},
    {"Button2", 456, 64, 97, 25, vcl::akTop | vcl::akRight},
    {"Label2", 16, 96, -1, -1, vcl::akLeft | vcl::akTop},
    {"Edit2", 16, 112, 537, 20, vcl::akLeft | vcl::akTop | vcl::akRight},
    {"Button3", 16, 144, 97, 25, vcl::akLeft | vcl::akTop},
    {"Label3", 504, 152, -1, -1, vcl::akTop | vcl::akRight},
};

}  // namespace designed
