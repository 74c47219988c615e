// Il tabellone: la riga della parola mascherata e la forca.
#include <algorithm>
#include <array>
#include <cstddef>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "impiccato.h"

// Prints the two parts of the board that gioca_partita shows each turn: the masked word, then the
// gallows for the errors so far. The word is walked letter by letter, and each letter is tested
// against the current guess for the return value and against all accepted guesses for display. The
// caller must therefore store the guess in `lettere` first, and pass `esatte` as zero, since it is
// only incremented here.
bool stampa_lettere(const std::vector<std::string>& lettere, const std::string& parola,
                    std::string_view lettera_ins, int lunghezza, int& esatte, regole r)
{
    // Despite its name, true means the guess costs no error; a hit in the loop also sets it.
    bool errata = r != regole::classiche && e_un_segno(lettera_ins);
    const auto massime = static_cast<std::size_t>(std::max(lunghezza, 0));
    const bool segni = segni_in_vista(parola, r);
    std::size_t viste = 0;
    for (const std::string_view carattere : caratteri_di(parola)) {
        if (segni && e_un_segno(carattere)) {
            std::cout << carattere;
            continue;
        }
        // The count is compared before it grows: with `lunghezza` 3, the fourth letter ends the
        // row. Signs in view skip this count.
        if (viste++ == massime) {
            break;
        }
        if (scopre(lettera_ins, carattere, r)) {
            errata = true;
        }
        // Una lettera e' scoperta se uno dei caratteri gia' accettati la scopre.
        const bool scoperta =
            std::any_of(lettere.begin(), lettere.end(),
                        [&](const std::string& l) { return scopre(l, carattere, r); });
        if (scoperta) {
            std::cout << carattere;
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
    // Checked before the cast, which would turn -1 into a huge index.
    if (tentativi < 0 || tentativi >= static_cast<int>(forca.size())) {
        return;
    }
    for (const char* riga : forca[static_cast<std::size_t>(tentativi)]) {
        std::cout << riga << std::endl;
    }
    std::cout << "|_____" << std::endl << std::endl;
}
