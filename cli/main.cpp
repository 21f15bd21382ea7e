/*
 * Prepares descriptors, then the locale, and exits with what Run returns for the arguments after
 * the program's name.
 */
#include "Gbhex.h"
#include "Io.h"
#include "Locale.h"

int main(int argc, char** argv) {
    gbhex::ReserveStandardDescriptors();
    const gbhex::LocaleFacts locale = gbhex::SetLocaleFromEnvironment();
    return gbhex::Run({argv + 1, argv + argc}, locale, {});
}
