// Fuzzer del dizionario: i byte sono il file vocab_IT.diz, su cui si gioca un dialogo fisso, e
// poi una lista del giocatore (-d), con le sue codifiche e le sue regole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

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
    // Con il secondo fisso il numero estratto e' noto: il gioco parte solo se la lettura di
    // riferimento trova quella parola e non comincia con un byte zero.
    std::mt19937 generatore = generatore_per(secondo_del_fuzzer);
    std::string parola;
    const bool giocabile =
        lettura_di_riferimento(contenuto, numero_parola(generatore), parola) == lettura::trovata &&
        parola[0] != '\0';
    if (stato != (giocabile ? 0 : 1)) {
        std::abort();
    }

    // Lo stesso file come lista del giocatore: decodificato tutto insieme o a pezzi di 7 byte
    // da' lo stesso testo, e la partita con le regole del giocatore finisce o lo dice.
    constexpr std::size_t pezzo = 7;
    decodifica intero;
    std::string testo;
    decodifica_pezzo(intero, contenuto, testo);
    decodifica_fine(intero, testo);
    decodifica a_pezzi;
    std::string testo_a_pezzi;
    for (std::size_t p = 0; p < contenuto.size(); p += pezzo) {
        decodifica_pezzo(a_pezzi, std::string_view(contenuto).substr(p, pezzo), testo_a_pezzi);
    }
    decodifica_fine(a_pezzi, testo_a_pezzi);
    if (testo != testo_a_pezzi) {
        std::abort();
    }
    std::ofstream("lista.txt", std::ios::binary | std::ios::trunc) << contenuto;
    parole_del_giocatore = true;
    percorso = "lista.txt";
    const int del_giocatore = gioca_con("e a \u00e8 ' i o u | s r n t E a i o u l c");
    parole_del_giocatore = false;
    percorso = percorso_distribuito;
    if (del_giocatore != 0 && del_giocatore != 1) {
        std::abort();
    }
    return 0;
}
