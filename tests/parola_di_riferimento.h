// La lettura di riferimento del dizionario, con cui si confronta quella del gioco.
#ifndef PAROLA_DI_RIFERIMENTO_H
#define PAROLA_DI_RIFERIMENTO_H

#include <sstream>
#include <string>

// La parola numero n (o l'ultima, se sono meno) letta nel modo piu' semplice: l'operatore >>.
inline std::string parola_di_riferimento(const std::string& contenuto, int num_parola)
{
    std::istringstream ingresso(contenuto);
    std::string parola;
    std::string letta;
    for (int i = 0; i < num_parola && ingresso >> letta; ++i) {
        parola = letta;
    }
    return parola;
}

#endif
