// Fuzzer della partita: i byte sono quello che il giocatore scrive; il primo sceglie le regole
// (il dizionario del gioco, o una lista del giocatore con accenti, segni, maiuscole, un
// carattere di 4 byte e una lettera con il segno combinante, con o senza -a).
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
    std::ofstream("lista.txt")
        << "\xef\xbb\xbfPerch\u00e9-c\u2019\u00e8\U0001F31Ecitta\u0300'\xe0\r\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t quanti)
{
    const std::string ingresso(reinterpret_cast<const char*>(dati), quanti);
    const unsigned regole = quanti > 0 ? dati[0] : 0U;
    parole_del_giocatore = (regole & 1U) != 0;
    accenti_distinti = (regole & 2U) != 0;
    percorso = parole_del_giocatore ? "lista.txt" : percorso_distribuito;
    if (gioca_con(ingresso) != 0) {
        std::abort();  // il dizionario c'e': lo stato deve essere 0
    }
    return 0;
}
