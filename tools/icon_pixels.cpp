// Writes an image's pixels as they are in memory: premultiplied ARGB, one 32-bit word a
// pixel, rows from the top, no padding. The program reads MAINICON in this form, so that its
// start-up decodes no PNG. Usage: icon_pixels IN.png OUT.argb
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_pixels IN.png OUT.argb\n");
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1]))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || image.width() != image.height()) {
        std::fprintf(stderr, "icon_pixels: %s is not a square image\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const auto rowBytes = static_cast<std::size_t>(image.width()) * 4;
    bool ok = true;
    for (int y = 0; y < image.height() && ok; ++y)
        ok = std::fwrite(image.constScanLine(y), 1, rowBytes, out) == rowBytes;
    if (std::fclose(out) != 0 || !ok) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
