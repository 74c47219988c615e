// Un dizionario di 60448 parole tutte diverse, fatte solo di lettere: dalla parola giocata si
// risale al numero estratto.
#ifndef DIZIONARIO_NUMERATO_H
#define DIZIONARIO_NUMERATO_H

#include <string>

// La parola numero n (da 1): n - 1 scritto in base 26 con quattro lettere, da "aaaa" in poi.
inline std::string parola_numero(int n)
{
    std::string parola(4, 'a');
    for (int i = 3, resto = n - 1; i >= 0; --i, resto /= 26) {
        parola[static_cast<std::size_t>(i)] = static_cast<char>('a' + resto % 26);
    }
    return parola;
}

// Il contenuto del dizionario: le parole da 1 a `quante`, una per riga.
inline std::string dizionario_numerato(int quante = 60448)
{
    std::string contenuto;
    for (int n = 1; n <= quante; ++n) {
        contenuto += parola_numero(n) + '\n';
    }
    return contenuto;
}

#endif
