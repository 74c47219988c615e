// Fuzzer della partita: i byte sono quello che il giocatore scrive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ambiente_fuzz.h"
#include "impiccato.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    prepara_ambiente();
    // Una parola con lettere ripetute e piu' di 26 caratteri diversi, cosi' l'elenco
    // delle lettere deve anche allungarsi.
    std::ofstream("vocab_IT.diz") << "precipitevolissimevolmente0123456789ABCDEFGHIJ\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t quanti)
{
    const std::string ingresso(reinterpret_cast<const char*>(dati), quanti);
    if (gioca_con(ingresso) != 0) {
        std::abort();  // il dizionario c'e': lo stato deve essere 0
    }
    return 0;
}
