// Il ciclo delle partite e dei turni.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <ios>
#include <iostream>
#include <random>
#include <string>

#include "impiccato.h"
#include "piattaforma.h"

namespace {

constexpr int errori_massimi = 8;
constexpr std::size_t posti_iniziali = 26;
constexpr int numeri_iniziali = 20;

// Come e' andata una lettura dello standard input.
enum class ingresso : std::uint8_t {
    letto,
    finito,  // la fine del file, di una pipe, Ctrl-D
    guasto,  // un errore di lettura: cartella, descrittore chiuso, errore del dispositivo
};

// Legge il prossimo carattere non bianco. Una lettura interrotta da un segnale o che
// bloccherebbe (ingresso lasciato non bloccante da un altro programma) non e' la fine:
// si aspetta che arrivi qualcosa e si riprova.
ingresso leggi_carattere(char& c)
{
    std::cout.flush();
    while (true) {
        // std::cin legge attraverso stdin: il suo indicatore d'errore dice se e' un guasto.
        std::clearerr(stdin);
        errno = 0;
        if (std::cin >> c) {
            return ingresso::letto;
        }
        // badbit: il buffer di std::cin (uno qualsiasi, non solo quello di stdin) si e' guastato.
        if (std::cin.bad()) {
            return ingresso::guasto;
        }
        if (std::ferror(stdin) == 0) {
            return ingresso::finito;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return ingresso::guasto;
        }
        std::cin.clear();
        attendi_ingresso_pronto();
    }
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
// mostrando l'elenco a ogni "|"; si ferma prima se l'ingresso finisce o si guasta.
ingresso chiedi_lettera(const std::string& lettere, std::size_t contatore, char& lettera_ins)
{
    while (true) {
        std::cout << "Inserisci una lettera, inserisci |\n"
                     "per vedere le lettere gia' inserite: ";
        const ingresso letta = leggi_carattere(lettera_ins);
        if (letta != ingresso::letto) {
            return letta;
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
            return ingresso::letto;
        }
    }
}

// Gioca una partita sulla parola data fino alla vittoria o all'ottavo errore e la svela;
// si ferma prima se l'ingresso finisce o si guasta.
ingresso gioca_partita(const std::string& parola)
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
        const ingresso letta = chiedi_lettera(lettere, contatore, lettera_ins);
        if (letta != ingresso::letto) {
            return letta;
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
    return ingresso::letto;
}

// Chiude il gioco quando l'ingresso non da' piu' niente: un ultimo a capo, poi lo stato
// d'uscita, 0 alla fine dell'ingresso e 1 per un guasto.
int senza_ingresso(ingresso letta)
{
    std::cout << std::endl;
    return letta == ingresso::finito ? 0 : 1;
}

// Gioca una partita dopo l'altra finche' il giocatore vuole; restituisce lo stato d'uscita.
int partite(orologio adesso)
{
    std::mt19937 generatore = generatore_per(adesso());
    for (int i = 0; i < numeri_iniziali; ++i) {
        std::cout << numero_parola(generatore) << "  ";
    }

    char s = 0;
    do {
        std::string parola;
        int num_parola = 0;
        if (!estrai_parola(parola, num_parola, adesso())) {
            return 1;
        }
        const ingresso partita = gioca_partita(parola);
        if (partita != ingresso::letto) {
            return senza_ingresso(partita);
        }
        std::cout << "Ancora?" << std::endl;
        const ingresso risposta = leggi_carattere(s);
        if (risposta != ingresso::letto) {
            return senza_ingresso(risposta);
        }
        std::cout << std::endl << std::endl;
    } while (s == 's');
    return 0;
}

// Per la durata di una sessione di gioco, una scrittura su std::cout che non riesce lancia
// un'eccezione invece di passare inosservata; alla fine tutto torna com'era.
class uscita_sorvegliata {
public:
    uscita_sorvegliata() : prima_(std::cout.exceptions())
    {
        std::cout.exceptions(std::ios::badbit);
    }
    ~uscita_sorvegliata() { std::cout.exceptions(prima_); }
    uscita_sorvegliata(const uscita_sorvegliata&) = delete;
    uscita_sorvegliata& operator=(const uscita_sorvegliata&) = delete;
    uscita_sorvegliata(uscita_sorvegliata&&) = delete;
    uscita_sorvegliata& operator=(uscita_sorvegliata&&) = delete;

private:
    std::ios::iostate prima_;
};

}  // namespace

int gioca(orologio adesso)
{
    try {
        const uscita_sorvegliata sorveglianza;
        return partite(adesso);
    } catch (const std::ios::failure&) {
        // Lo standard output non si scrive piu': non resta nessuno a cui dirlo.
        return 1;
    }
}
