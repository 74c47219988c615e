// Quanto costano 500 estrazioni vicine alla peggiore (le parole da 59949 a 60448 del
// dizionario distribuito): lo stesso sorgente compilato per la macchina e in WebAssembly, per
// confrontare le due velocita'. Scrive i millisecondi; si lancia nella cartella del dizionario.
#include <chrono>
#include <cstdio>
#include <string>

#include "impiccato.h"

int main()
{
    constexpr int estrazioni = 500;
    std::string parola;
    std::size_t lettere = 0;  // perche' il lavoro non si possa togliere
    const auto inizio = std::chrono::steady_clock::now();
    for (int i = 0; i < estrazioni; ++i) {
        apri_dizionario();
        if (leggi_parola(file, parole_estraibili - i, parola) != lettura::trovata) {
            std::printf("dizionario %s mancante o senza parole\n", percorso.c_str());
            return 1;
        }
        file.close();
        lettere += parola.size();
    }
    const std::chrono::duration<double, std::milli> durata =
        std::chrono::steady_clock::now() - inizio;
    std::printf("%d estrazioni: %.1f ms (%zu lettere)\n", estrazioni, durata.count(), lettere);
    return 0;
}
