// Per le prove delle corse fra i segnali: caricata con LD_PRELOAD, tiene aperta per mezzo
// secondo una finestra di tempo in un punto dell'attesa del tasto, dove la prova manda un
// altro segnale. IMPICCATO_FINESTRA dice quale punto (una volta sola):
//   prima_del_finale    prima del ritorno al modo di prima alla fine dell'attesa (TCSADRAIN, o
//                       TCSAFLUSH dopo un flusso senza fine)
//   dopo_il_finale      dopo quel ritorno
//   dopo_il_ripristino  dopo il ritorno al modo di prima in un gestore di segnale (TCSANOW)
//   reinstallazione     prima che il gestore di SIGTSTP, ripreso, si rimetta al suo posto
//   prima_dell_arresto  prima che il gestore di un arresto mandi a se' l'arresto vero (kill)
// Quando la finestra si apre scrive una riga nel file IMPICCATO_AVVISO. Con IMPICCATO_CAMBI,
// ogni tcsetattr scrive una riga in quel file: cosi' si contano i cambi di modo del terminale.
// Con IMPICCATO_LETTURE_GUASTE=N le prime N letture di piu' di un byte dallo standard input
// falliscono senza leggere, una per EAGAIN e una per EINTR, a turno.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using tcsetattr_t = int (*)(int, int, const termios*);
using sigaction_t = int (*)(int, const struct sigaction*, struct sigaction*);
using kill_t = int (*)(pid_t, int);
using read_t = ssize_t (*)(int, void*, std::size_t);

// Risolte prima di main: dentro un gestore di segnale dlsym non si puo' chiamare.
tcsetattr_t vero_tcsetattr = nullptr;
sigaction_t vero_sigaction = nullptr;
kill_t vero_kill = nullptr;
read_t vero_read = nullptr;
const char* finestra = "";
const char* avviso = "";
const char* cambi = "";
volatile sig_atomic_t aperta = 0;
volatile sig_atomic_t installazioni_di_tstp = 0;
volatile sig_atomic_t letture_guaste = 0;

__attribute__((constructor)) void prepara()
{
    // dlsym da' un void*: solo reinterpret_cast ne fa un puntatore a funzione.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    vero_tcsetattr = reinterpret_cast<tcsetattr_t>(dlsym(RTLD_NEXT, "tcsetattr"));
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    vero_sigaction = reinterpret_cast<sigaction_t>(dlsym(RTLD_NEXT, "sigaction"));
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    vero_kill = reinterpret_cast<kill_t>(dlsym(RTLD_NEXT, "kill"));
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    vero_read = reinterpret_cast<read_t>(dlsym(RTLD_NEXT, "read"));
    const char* g = std::getenv("IMPICCATO_LETTURE_GUASTE");
    letture_guaste = g != nullptr ? static_cast<sig_atomic_t>(std::strtol(g, nullptr, 10)) : 0;
    const char* f = std::getenv("IMPICCATO_FINESTRA");
    const char* a = std::getenv("IMPICCATO_AVVISO");
    const char* c = std::getenv("IMPICCATO_CAMBI");
    cambi = c != nullptr ? c : "";
    finestra = f != nullptr ? f : "";
    avviso = a != nullptr ? a : "";
}

// Scrive una riga in `file`, se c'e'. Si puo' chiamare dai gestori dei segnali.
void una_riga(const char* file, const char* riga, std::size_t lunghezza)
{
    if (*file == '\0') {
        return;
    }
    const int aperto = open(file, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (aperto >= 0) {
        static_cast<void>(write(aperto, riga, lunghezza));
        close(aperto);
    }
}

// Apre la finestra se `punto` e' quello scelto e non e' ancora stata aperta.
void forse_apri(const char* punto)
{
    if (aperta != 0 || std::strcmp(finestra, punto) != 0) {
        return;
    }
    aperta = 1;
    una_riga(avviso, "aperta\n", 7);
    timespec mezzo_secondo{0, 500000000};
    while (nanosleep(&mezzo_secondo, &mezzo_secondo) != 0) {
    }
}

}  // namespace

// Prende il posto di quella della libreria C.
extern "C" int tcsetattr(int descrittore, int quando, const termios* modo)
{
    una_riga(cambi, "tcsetattr\n", 10);
    const bool di_prima = (modo->c_lflag & ICANON) != 0;
    // Il gestore di un segnale usa solo TCSANOW, che non aspetta l'uscita.
    const bool finale = di_prima && quando != TCSANOW;
    if (finale) {
        forse_apri("prima_del_finale");
    }
    const int esito = vero_tcsetattr(descrittore, quando, modo);
    if (finale) {
        forse_apri("dopo_il_finale");
    } else if (di_prima && quando == TCSANOW) {
        forse_apri("dopo_il_ripristino");
    }
    return esito;
}

extern "C" int sigaction(int segnale, const struct sigaction* azione, struct sigaction* prima)
{
    if (segnale == SIGTSTP && azione != nullptr && azione->sa_handler != SIG_DFL &&
        azione->sa_handler != SIG_IGN) {
        installazioni_di_tstp = installazioni_di_tstp + 1;
        if (installazioni_di_tstp == 2) {
            forse_apri("reinstallazione");
        }
    }
    return vero_sigaction(segnale, azione, prima);
}

extern "C" int kill(pid_t processo, int segnale)
{
    if (processo == getpid() && (segnale == SIGTSTP || segnale == SIGTTIN || segnale == SIGTTOU)) {
        forse_apri("prima_dell_arresto");
    }
    return vero_kill(processo, segnale);
}

extern "C" ssize_t read(int descrittore, void* dove, std::size_t quanti)
{
    if (descrittore == STDIN_FILENO && quanti > 1 && letture_guaste > 0) {
        letture_guaste = letture_guaste - 1;
        errno = letture_guaste % 2 != 0 ? EAGAIN : EINTR;
        return -1;
    }
    return vero_read(descrittore, dove, quanti);
}
