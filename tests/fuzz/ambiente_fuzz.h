// Quello che serve ai due fuzzer: una cartella di lavoro tutta loro, che sparisce alla fine,
// e lo standard input su /dev/null, cosi' l'attesa del tasto non si ferma mai.
#ifndef AMBIENTE_FUZZ_H
#define AMBIENTE_FUZZ_H

#include <ctime>
#include <string>

#include "cartella_temporanea.h"
#include "impiccato.h"
#include "uscita_catturata.h"

// Porta il processo, fino alla sua fine, in una cartella temporanea nuova.
inline void prepara_ambiente()
{
    static const cartella_temporanea cartella;
    static const dentro_cartella dentro(cartella.percorso());
}

// Il secondo di ogni estrazione: fisso, cosi' ogni ingresso si ripete uguale e il numero
// estratto e' noto.
constexpr std::time_t secondo_del_fuzzer = 1'765'000'000;
inline std::time_t orologio_del_fuzzer()
{
    return secondo_del_fuzzer;
}

// Gioca con i byte dati come standard input; restituisce lo stato d'uscita del gioco.
inline int gioca_con(const std::string& ingresso)
{
    const uscita_catturata cattura(ingresso);
    return gioca(orologio_del_fuzzer);
}

#endif
