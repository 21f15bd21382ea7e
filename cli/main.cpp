/*
 * Gathers the arguments and the locale's facts, then passes both to Run, whose result becomes the
 * exit status.
 */
#include "Gbhex.h"
#include "Locale.h"
#include "System.h"

int main(int argc, char** argv) {
    platform::os::ReserveStandardDescriptors();
    const platform::os::CommandLine commandLine = platform::os::ReadCommandLine(argc, argv);
    gbhex::LocaleFacts locale = gbhex::SetLocaleFromEnvironment();
    locale.unicodeArguments = commandLine.unicode;
    return gbhex::Run(commandLine.args, locale, {});
}
