// Fuzzer del dizionario: i byte sono il file vocab_IT.diz, su cui si gioca un dialogo fisso.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ambiente_fuzz.h"
#include "impiccato.h"
#include "parola_di_riferimento.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    prepara_ambiente();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t quanti)
{
    const std::string contenuto(reinterpret_cast<const char*>(dati), quanti);
    for (const int num_parola : {1, 2, 3, 60448}) {
        std::istringstream ingresso(contenuto);
        std::string parola;
        const bool trovata = leggi_parola(ingresso, num_parola, parola);
        const std::string attesa = parola_di_riferimento(contenuto, num_parola);
        if (trovata == attesa.empty() || parola != attesa) {
            std::abort();
        }
    }

    std::ofstream("vocab_IT.diz", std::ios::binary | std::ios::trunc) << contenuto;
    const int stato = gioca_con("e a i o u | s r n t e a i o u l c");
    const bool ha_parole = !parola_di_riferimento(contenuto, 1).empty();
    if (stato != (ha_parole ? 0 : 1)) {
        std::abort();
    }
    return 0;
}
