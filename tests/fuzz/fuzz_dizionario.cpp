// Fuzzer del dizionario: i byte sono il file vocab_IT.diz, su cui si gioca un dialogo fisso.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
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
    // Con -max_len oltre 1 MiB il fuzzer prova anche le parole troppo lunghe.
    for (const int num_parola : {1, 2, 3, 60448}) {
        std::istringstream ingresso(contenuto);
        std::string parola = "prima";
        std::string attesa = "prima";
        const lettura esito = leggi_parola(ingresso, num_parola, parola);
        if (esito != lettura_di_riferimento(contenuto, num_parola, attesa) || parola != attesa) {
            std::abort();
        }
    }

    std::ofstream("vocab_IT.diz", std::ios::binary | std::ios::trunc) << contenuto;
    const int stato = gioca_con("e a i o u | s r n t e a i o u l c");
    // Il numero estratto non si conosce: una parola troppo lunga dopo la prima puo' fermare
    // il gioco oppure no, a seconda di dove cade l'estrazione.
    std::string parola;
    const bool tutte_buone =
        lettura_di_riferimento(contenuto, parole_estraibili, parola) == lettura::trovata;
    const bool prima_buona = lettura_di_riferimento(contenuto, 1, parola) == lettura::trovata;
    if ((tutte_buone && stato != 0) || (!prima_buona && stato != 1)) {
        std::abort();
    }
    return 0;
}
