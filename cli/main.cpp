#include <clocale>
#include <cstdio>

#include "Gbhex.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    return gbhex::Run({argv + 1, argv + argc}, stdin, stdout, stderr);
}
