// Il dizionario e l'estrazione della parola segreta.
#include <termios.h>
#include <unistd.h>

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

// Vero per i bianchi che separano le parole: spazio, \t, \n, \v, \f e \r.
constexpr bool spazio(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Restituisce quante parole cominciano nel blocco; `prima_spazio` dice se il byte
// che lo precede e' un bianco. Senza salti, perche' il compilatore lo vettorizzi.
std::size_t conta_inizi(std::string_view blocco, bool prima_spazio)
{
    std::size_t inizi = prima_spazio && !spazio(blocco[0]) ? 1 : 0;
    for (std::size_t i = 1; i < blocco.size(); ++i) {
        // Vero solo per un bianco seguito da un non bianco.
        inizi += spazio(blocco[i - 1]) > spazio(blocco[i]);
    }
    return inizi;
}

// Restituisce la posizione dove comincia la parola numero `k` (da 1) del blocco.
std::size_t trova_inizio(std::string_view blocco, bool prima_spazio, std::size_t k)
{
    bool precedente = prima_spazio;
    for (std::size_t i = 0; i < blocco.size(); ++i) {
        const bool bianco = spazio(blocco[i]);
        if (precedente && !bianco && --k == 0) {
            return i;
        }
        precedente = bianco;
    }
    return blocco.size();
}

// Restituisce la posizione dove comincia l'ultima parola del blocco, che ne deve avere una.
std::size_t ultimo_inizio(std::string_view blocco)
{
    std::size_t i = blocco.size();
    while (i > 0 && spazio(blocco[i - 1])) {
        --i;
    }
    while (i > 0 && !spazio(blocco[i - 1])) {
        --i;
    }
    return i;
}

// Restituisce la fine della parola che comincia in `inizio`: il primo bianco o la fine del blocco.
std::size_t fine_parola(std::string_view blocco, std::size_t inizio)
{
    while (inizio < blocco.size() && !spazio(blocco[inizio])) {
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
    std::string memoria(dimensione_blocco, '\0');
    std::string ultima;           // la parola cercata o, finche' non c'e', l'ultima vista
    std::size_t lette = 0;        // parole cominciate finora
    bool prima_spazio = true;     // l'inizio del file vale come un bianco
    while (true) {
        ingresso.read(memoria.data(), static_cast<std::streamsize>(memoria.size()));
        const auto letti = static_cast<std::size_t>(ingresso.gcount());
        if (letti == 0) {
            break;
        }
        const std::string_view blocco(memoria.data(), letti);
        if (!prima_spazio) {
            // Il seguito della parola rimasta a cavallo fra due blocchi.
            const std::size_t fine = fine_parola(blocco, 0);
            ultima.append(blocco.substr(0, fine));
            if (lette == cercata && fine < letti) {
                parola = ultima;
                return true;
            }
        }
        if (lette < cercata) {
            const std::size_t inizi = conta_inizi(blocco, prima_spazio);
            std::size_t inizio = letti;
            if (lette + inizi >= cercata) {
                inizio = trova_inizio(blocco, prima_spazio, cercata - lette);
                lette = cercata;
            } else if (inizi > 0) {
                inizio = ultimo_inizio(blocco);
                lette += inizi;
            }
            if (inizio < letti) {
                const std::size_t fine = fine_parola(blocco, inizio);
                ultima.assign(blocco.substr(inizio, fine - inizio));
                if (lette == cercata && fine < letti) {
                    parola = ultima;
                    return true;
                }
            }
        }
        prima_spazio = spazio(blocco.back());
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
