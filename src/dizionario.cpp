// Il dizionario e l'estrazione della parola segreta.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>

#include "impiccato.h"

const std::string percorso = "./vocab_IT.diz";
std::fstream file;

namespace {

constexpr std::size_t dimensione_blocco = std::size_t{1} << 16;
// Le parole si contano a colonne di 16 byte, quante ne sta in un registro vettoriale, ognuna
// con un contatore da un byte: al massimo 255 righe prima di sommarle.
constexpr std::size_t colonne = 16;
constexpr std::size_t righe_massime = 255;

// Vero per i bianchi che separano le parole: spazio, \t, \n, \v, \f e \r. Il confronto
// con segno vale per i byte da 9 a 13 e il compilatore lo fa con due istruzioni vettoriali;
// `|` al posto di `||` perche' non ci siano salti.
constexpr bool spazio(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte == ' ') | (static_cast<signed char>(byte + 0x77) < -123);
}

// Vero se in `testo` comincia una parola alla posizione p, che ha un byte prima di se':
// un bianco seguito da un non bianco, cioe' true > false, senza salti.
constexpr bool inizia(std::string_view testo, std::size_t p)
{
    return spazio(testo[p - 1]) > spazio(testo[p]);
}

// Restituisce quante parole cominciano nelle `righe` righe da 16 byte che partono da `da`.
// Senza salti e con contatori stretti, perche' il compilatore lo vettorizzi.
std::size_t conta_inizi(std::string_view testo, std::size_t da, std::size_t righe)
{
    std::array<unsigned char, colonne> conti{};
    for (std::size_t r = 0; r < righe; ++r) {
        for (std::size_t c = 0; c < colonne; ++c) {
            conti[c] += inizia(testo, da + r * colonne + c);
        }
    }
    std::size_t inizi = 0;
    for (const unsigned char conto : conti) {
        inizi += conto;
    }
    return inizi;
}

// Restituisce la posizione dove comincia la parola numero `cercata`, contando in `lette`
// le parole cominciate dalla posizione 1 in poi; se non e' nel testo, ne restituisce la fine.
std::size_t trova_inizio(std::string_view testo, std::size_t cercata, std::size_t& lette)
{
    std::size_t p = 1;
    while (testo.size() - p >= colonne) {
        const std::size_t righe = std::min(righe_massime, (testo.size() - p) / colonne);
        const std::size_t qui = conta_inizi(testo, p, righe);
        if (lette + qui >= cercata) {
            break;  // e' in queste righe
        }
        lette += qui;
        p += righe * colonne;
    }
    for (; p < testo.size(); ++p) {
        if (inizia(testo, p) && ++lette == cercata) {
            return p;
        }
    }
    return testo.size();
}

// Restituisce la posizione dove comincia l'ultima parola del testo, che ne deve avere una.
std::size_t ultimo_inizio(std::string_view testo)
{
    std::size_t p = testo.size();
    while (p > 1 && spazio(testo[p - 1])) {
        --p;
    }
    while (p > 1 && !spazio(testo[p - 1])) {
        --p;
    }
    return p;
}

// Restituisce la fine della parola che comincia in `inizio`: il primo bianco o la fine del testo.
std::size_t fine_parola(std::string_view testo, std::size_t inizio)
{
    while (inizio < testo.size() && !spazio(testo[inizio])) {
        ++inizio;
    }
    return inizio;
}

// Aspetta un tasto qualsiasi, senza Invio ne' eco, solo se l'ingresso e' un terminale.
// Ctrl-C vale come tasto, cosi' le impostazioni del terminale tornano sempre com'erano.
void attendi_tasto()
{
    std::cout << "Premere un tasto per continuare . . . " << std::flush;
    termios originale{};
    if (isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &originale) == 0) {
        termios grezzo = originale;
        grezzo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        grezzo.c_cc[VMIN] = 1;
        grezzo.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &grezzo) == 0) {
            char tasto = 0;
            while (read(STDIN_FILENO, &tasto, 1) < 0 && errno == EINTR) {
            }
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &originale);
        }
    }
    std::cout << std::endl;
}

// Dice al giocatore che cosa non va nel dizionario e aspetta che abbia letto.
void segnala_dizionario(const char* problema)
{
    std::cout << "File dizionario " << percorso << problema << std::endl;
    attendi_tasto();
}

}  // namespace

bool leggi_parola(std::istream& ingresso, int num_parola, std::string& parola)
{
    const std::size_t cercata = num_parola < 1 ? 1 : static_cast<std::size_t>(num_parola);
    // Il primo byte e' l'ultimo del blocco precedente: all'inizio del file vale come un bianco.
    std::string memoria(1 + dimensione_blocco, ' ');
    std::string ultima;      // la parola cercata o, finche' non c'e', l'ultima vista
    bool in_parola = false;  // `ultima` continua nel blocco seguente
    std::size_t lette = 0;   // parole cominciate finora
    while (true) {
        ingresso.read(&memoria[1], static_cast<std::streamsize>(dimensione_blocco));
        const auto letti = static_cast<std::size_t>(ingresso.gcount());
        if (letti == 0) {
            break;
        }
        const std::string_view testo(memoria.data(), 1 + letti);
        if (in_parola) {
            const std::size_t fine = fine_parola(testo, 1);
            ultima.append(testo.substr(1, fine - 1));
            in_parola = fine == testo.size();
            if (!in_parola && lette == cercata) {
                parola = ultima;
                return true;
            }
        }
        if (lette < cercata) {
            const std::size_t prima = lette;
            std::size_t inizio = trova_inizio(testo, cercata, lette);
            if (inizio == testo.size() && lette > prima) {
                inizio = ultimo_inizio(testo);
            }
            if (inizio < testo.size()) {
                const std::size_t fine = fine_parola(testo, inizio);
                ultima.assign(testo.substr(inizio, fine - inizio));
                in_parola = fine == testo.size();
                if (!in_parola && lette == cercata) {
                    parola = ultima;
                    return true;
                }
            }
        }
        memoria[0] = memoria[letti];
    }
    if (lette == 0) {
        return false;
    }
    parola = ultima;
    return true;
}

bool estrai_parola(std::string& parola, int& num_parola)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    num_parola = std::rand() % parole_estraibili + 1;
    file.open(percorso, std::ios::in);
    if (!file.is_open()) {
        segnala_dizionario(" non presente!!!");
        return false;
    }
    const bool trovata = leggi_parola(file, num_parola, parola);
    file.close();
    if (!trovata) {
        segnala_dizionario(" non contiene parole!!!");
        return false;
    }
    return true;
}
