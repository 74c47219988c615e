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
#include <vector>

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

// Aspetta il prossimo byte dello standard input e lo restituisce senza prenderlo, o EOF alla
// fine o a un guasto (che la lettura seguente ritrovera').
std::istream::int_type guarda_il_prossimo()
{
    while (true) {
        std::clearerr(stdin);
        errno = 0;
        const std::istream::int_type prossimo = std::cin.peek();
        if (prossimo != std::istream::traits_type::eof() || std::cin.bad() ||
            std::ferror(stdin) == 0 ||
            (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return prossimo;
        }
        std::cin.clear();
        attendi_ingresso_pronto();
    }
}

// Legge il prossimo carattere non bianco: un carattere UTF-8 intero (tutti i suoi byte, anche se
// arrivano a pezzi) o un byte che non e' UTF-8. Una lettura interrotta da un segnale o che
// bloccherebbe (ingresso lasciato non bloccante da un altro programma) non e' la fine: si
// aspetta che arrivi qualcosa e si riprova.
ingresso leggi_carattere(std::string& carattere)
{
    std::cout.flush();
    char c = 0;
    while (true) {
        // std::cin legge attraverso stdin: il suo indicatore d'errore dice se e' un guasto.
        std::clearerr(stdin);
        errno = 0;
        if (std::cin >> c) {
            break;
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
    carattere.assign(1, c);
    // Un byte che non continua il carattere resta per la prossima lettura.
    while (incompleto(carattere)) {
        const std::istream::int_type prossimo = guarda_il_prossimo();
        if (prossimo == std::istream::traits_type::eof() ||
            !prosegue(carattere, std::istream::traits_type::to_char_type(prossimo))) {
            return ingresso::letto;
        }
        carattere.push_back(static_cast<char>(std::cin.get()));
    }
    return ingresso::letto;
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
ingresso chiedi_lettera(const std::vector<std::string>& lettere, std::size_t contatore,
                        std::string& lettera_ins)
{
    while (true) {
        std::cout << "Inserisci una lettera, inserisci |\n"
                     "per vedere le lettere gia' inserite: ";
        const ingresso letta = leggi_carattere(lettera_ins);
        if (letta != ingresso::letto) {
            return letta;
        }
        std::cout << std::endl;
        if (lettera_ins == "|") {
            std::cout << "Lettere gia' inserite: ";
            for (std::size_t i = 0; i < contatore; ++i) {
                std::cout << lettere[i];
            }
            std::cout << std::endl << std::endl;
            continue;
        }
        // Ogni posto uguale lo segnala: uno zero trova tutti i posti liberi.
        bool valore = false;
        for (const std::string& posto : lettere) {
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
    const regole r = regole_in_vigore();
    const int lunghezza = static_cast<int>(lettere_da_trovare(parola, r));
    int nessuna = 0;
    scrivi_lunghezza(lunghezza);
    stampa_lettere({}, parola, "", lunghezza, nessuna, r);
    disegna_omino(0);

    const std::string libero(1, '\0');
    std::vector<std::string> lettere(posti_iniziali, libero);
    std::size_t contatore = 0;
    int tentativi = 0;
    while (tentativi < errori_massimi) {
        std::string lettera_ins;
        const ingresso letta = chiedi_lettera(lettere, contatore, lettera_ins);
        if (letta != ingresso::letto) {
            return letta;
        }
        // Parole con piu' di 19 caratteri diversi possono riempire tutti i posti.
        if (contatore == lettere.size()) {
            lettere.push_back(libero);
        }
        lettere[contatore] = lettera_ins;

        int esatte = 0;
        scrivi_lunghezza(lunghezza);
        if (!stampa_lettere(lettere, parola, lettera_ins, lunghezza, esatte, r)) {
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

    std::string s;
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
    } while (s == "s");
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
