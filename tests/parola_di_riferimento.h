// La lettura di riferimento del dizionario, con cui si confronta quella del gioco.
#ifndef PAROLA_DI_RIFERIMENTO_H
#define PAROLA_DI_RIFERIMENTO_H

#include <algorithm>
#include <sstream>
#include <string>

#include "impiccato.h"

// La parola numero n (o l'ultima, se sono meno) letta nel modo piu' semplice, con l'operatore
// >>, in `parola`; dice se c'era, o se prima di arrivarci ce n'era una troppo lunga.
inline lettura lettura_di_riferimento(const std::string& contenuto, int num_parola,
                                      std::string& parola)
{
    std::istringstream ingresso(contenuto);
    std::string letta;
    bool trovata = false;
    for (int i = 0; i < std::max(num_parola, 1) && ingresso >> letta; ++i) {
        if (letta.size() > parola_massima) {
            return lettura::troppo_lunga;
        }
        parola = letta;
        trovata = true;
    }
    return trovata ? lettura::trovata : lettura::nessuna_parola;
}

// La sola parola di lettura_di_riferimento, vuota se non c'e'.
inline std::string parola_di_riferimento(const std::string& contenuto, int num_parola)
{
    std::string parola;
    return lettura_di_riferimento(contenuto, num_parola, parola) == lettura::trovata ? parola : "";
}

#endif
