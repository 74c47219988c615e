// Il ciclo delle partite e dei turni.
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "impiccato.h"

namespace {

constexpr int errori_massimi = 8;
constexpr std::size_t posti_iniziali = 26;

// Legge il prossimo carattere non bianco; restituisce false quando l'ingresso e' finito.
bool leggi_carattere(char& c)
{
    std::cout.flush();
    return static_cast<bool>(std::cin >> c);
}

void scrivi_lunghezza(int lunghezza)
{
    std::cout << "La parola e' di " << lunghezza << " lettere" << std::endl;
}

void scrivi_banner(const char* testo)
{
    std::cout << std::endl
              << "--------------" << std::endl
              << testo << std::endl
              << "--------------" << std::endl;
}

// Chiede un carattere finche' non ne arriva uno mai accettato in questa partita,
// mostrando l'elenco a ogni "|"; restituisce false quando l'ingresso e' finito.
bool chiedi_lettera(const std::string& lettere, std::size_t contatore, char& lettera_ins)
{
    while (true) {
        std::cout << "Inserisci una lettera, inserisci |\n"
                     "per vedere le lettere gia' inserite: ";
        if (!leggi_carattere(lettera_ins)) {
            return false;
        }
        std::cout << std::endl;
        if (lettera_ins == '|') {
            std::cout << "Lettere gia' inserite: " << lettere.substr(0, contatore) << std::endl
                      << std::endl;
            continue;
        }
        // Ogni posto uguale lo segnala: uno zero trova tutti i posti liberi.
        bool valore = false;
        for (const char posto : lettere) {
            if (posto == lettera_ins) {
                std::cout << "Lettera gia inserita" << std::endl;
                valore = true;
            }
        }
        if (!valore) {
            return true;
        }
    }
}

// Gioca una partita sulla parola data fino alla vittoria o all'ottavo errore e la svela;
// restituisce false quando l'ingresso finisce prima.
bool gioca_partita(const std::string& parola)
{
    const int lunghezza = static_cast<int>(parola.size());
    scrivi_lunghezza(lunghezza);
    std::cout << std::string(parola.size(), '_') << std::endl;
    disegna_omino(0);

    std::string lettere(posti_iniziali, '\0');
    std::size_t contatore = 0;
    int tentativi = 0;
    while (tentativi < errori_massimi) {
        char lettera_ins = 0;
        if (!chiedi_lettera(lettere, contatore, lettera_ins)) {
            return false;
        }
        // Parole con piu' di 19 caratteri diversi possono riempire tutti i posti.
        if (contatore == lettere.size()) {
            lettere.push_back('\0');
        }
        lettere[contatore] = lettera_ins;

        int esatte = 0;
        scrivi_lunghezza(lunghezza);
        if (!stampa_lettere(lettere, parola, lettera_ins, lunghezza, esatte)) {
            ++tentativi;
        }
        disegna_omino(tentativi);
        if (esatte == lunghezza) {
            scrivi_banner("|Hai vinto!!!|");
            break;
        }
        if (tentativi == errori_massimi) {
            scrivi_banner("|Hai perso!!!|");
        }
        ++contatore;
    }
    std::cout << "La parola era: " << parola << std::endl << std::endl;
    return true;
}

}  // namespace

int gioca()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int i = 0; i < 20; ++i) {
        std::cout << std::rand() % parole_estraibili + 1 << "  ";
    }

    char s = 0;
    do {
        std::string parola;
        int num_parola = 0;
        if (!estrai_parola(parola, num_parola)) {
            return 1;
        }
        if (!gioca_partita(parola)) {
            std::cout << std::endl;
            return 0;
        }
        std::cout << "Ancora?" << std::endl;
        if (!leggi_carattere(s)) {
            std::cout << std::endl;
            return 0;
        }
        std::cout << std::endl << std::endl;
    } while (s == 's');
    return 0;
}
