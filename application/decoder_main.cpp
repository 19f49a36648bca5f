// moravel-decoder: decodes one picture in a process of its own for Moravel
// (see kiv/io/isolated_decode.h); started by the application, not by people.
#include "kiv/io/isolated_decode.h"

int main(int argc, char** argv)
{
    return kiv::run_isolated_decoder(argc, argv);
}
