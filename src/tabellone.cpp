// Il tabellone: la riga della parola mascherata e la forca.
#include <algorithm>
#include <array>
#include <cstddef>
#include <iostream>
#include <string>

#include "impiccato.h"

bool stampa_lettere(const std::string& lettere, const std::string& parola, char lettera_ins,
                    int lunghezza, int& esatte)
{
    bool errata = false;
    const std::size_t fine =
        lunghezza < 0 ? 0 : std::min(parola.size(), static_cast<std::size_t>(lunghezza));
    for (std::size_t z = 0; z < fine; ++z) {
        if (parola[z] == lettera_ins) {
            errata = true;
        }
        // Una posizione e' scoperta se il suo carattere e' fra quelli gia' accettati.
        if (lettere.find(parola[z]) != std::string::npos) {
            std::cout << parola[z];
            ++esatte;
        } else {
            std::cout << '_';
        }
    }
    std::cout << std::endl;
    return errata;
}

namespace {

constexpr int righe_variabili = 6;
using disegno = std::array<const char*, righe_variabili>;

// Le righe da 1 a 6 della forca per ogni numero di errori; la base e' sempre la stessa.
constexpr std::array<disegno, 9> forca = {{
    {"      ", "|     ", "|     ", "|      ", "|     ", "|      "},
    {"      ", "|/    ", "|     ", "|      ", "|     ", "|      "},
    {"______", "|/    ", "|     ", "|      ", "|     ", "|      "},
    {"______", "|/   |", "|     ", "|      ", "|     ", "|      "},
    {"______", "|/   |", "|    O", "|      ", "|     ", "|      "},
    {"______", "|/   |", "|    O", "|    | ", "|     ", "|      "},
    {"______", "|/   |", "|    O", "|   /|\\", "|     ", "|      "},
    {"______", "|/   |", "|    O", "|   /|\\", "|    |", "|      "},
    {"______", "|/   |", "|    O", "|   /|\\", "|    |", "|   / \\"},
}};

}  // namespace

void disegna_omino(int tentativi)
{
    if (tentativi < 0 || tentativi >= static_cast<int>(forca.size())) {
        return;
    }
    for (const char* riga : forca[static_cast<std::size_t>(tentativi)]) {
        std::cout << riga << std::endl;
    }
    std::cout << "|_____" << std::endl << std::endl;
}
