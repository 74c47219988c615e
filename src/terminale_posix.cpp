// Il terminale POSIX: un solo byte in modo grezzo, senza eco, con i segnali che lo rimettono
// com'era, l'attesa di uno standard input non bloccante e uno standard output che aspetta
// invece di fallire quando e' pieno.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <streambuf>

#include "piattaforma.h"

namespace {

// Che cosa fa un segnale con la sua azione predefinita, per l'attesa del tasto.
enum class effetto : std::uint8_t {
    nessuno,  // non si puo' prendere, o di solito non fa niente: resta com'e'
    ferma,    // ferma il processo: prima il terminale torna com'era, alla ripresa di nuovo grezzo
    chiude,   // chiude il processo: prima il terminale torna com'era, o la shell resta senza eco
};

constexpr std::array<int, 3> segnali_che_fermano = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::array<int, 6> segnali_innocui = {SIGKILL, SIGSTOP, SIGCHLD,
                                                SIGCONT, SIGURG,  SIGWINCH};

effetto effetto_di(int segnale)
{
    const auto fra = [segnale](const auto& elenco) {
        return std::find(elenco.begin(), elenco.end(), segnale) != elenco.end();
    };
    if (fra(segnali_che_fermano)) {
        return effetto::ferma;
    }
    return fra(segnali_innocui) ? effetto::nessuno : effetto::chiude;
}

termios originale{};
termios grezzo{};
// Il terminale e' nel modo grezzo messo qui: solo allora c'e' qualcosa da rimettere.
volatile std::sig_atomic_t grezzo_attivo = 0;

// Mette il terminale in `modo`, ma solo se il processo e' in primo piano: in sottofondo il
// terminale e' della shell, e tcsetattr fermerebbe il processo (SIGTTOU) anche dentro un
// gestore, con i segnali che lo chiudono bloccati. Si puo' chiamare dai gestori dei segnali.
bool imposta_terminale(const termios& modo, int quando)
{
    const pid_t primo_piano = tcgetpgrp(STDIN_FILENO);  // -1: non e' il terminale di controllo
    if (primo_piano >= 0 && primo_piano != getpgrp()) {
        return false;
    }
    sigset_t ttou{};
    sigset_t prima{};
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &prima);  // per chi va in sottofondo proprio adesso
    const bool fatto = tcsetattr(STDIN_FILENO, quando, &modo) == 0;
    sigprocmask(SIG_SETMASK, &prima, nullptr);
    return fatto;
}

// Rimette il terminale com'era, se era grezzo. Si puo' chiamare dai gestori dei segnali.
void rimetti_il_terminale()
{
    if (grezzo_attivo != 0 && imposta_terminale(originale, TCSANOW)) {
        grezzo_attivo = 0;
    }
}

// Rimette il terminale com'era e lascia che il segnale chiuda il processo come al solito.
extern "C" void ripristina_e_muori(int segnale)
{
    rimetti_il_terminale();
    // Se non riuscissero non resterebbe altro da fare: il segnale ha gia' il suo effetto.
    static_cast<void>(std::signal(segnale, SIG_DFL));
    static_cast<void>(std::raise(segnale));  // arriva appena il gestore finisce
}

struct sigaction azione_ferma {};

// Rimette il terminale com'era, si ferma davvero (l'azione predefinita del segnale) e, alla
// ripresa, rimette il gestore al suo posto; il terminale torna grezzo con SIGCONT.
extern "C" void ripristina_e_fermati(int segnale)
{
    const int errno_di_prima = errno;
    rimetti_il_terminale();
    static_cast<void>(std::signal(segnale, SIG_DFL));
    static_cast<void>(std::raise(segnale));
    sigset_t solo_questo{};
    sigemptyset(&solo_questo);
    sigaddset(&solo_questo, segnale);
    sigprocmask(SIG_UNBLOCK, &solo_questo, nullptr);  // qui il processo si ferma
    sigaction(segnale, &azione_ferma, nullptr);
    errno = errno_di_prima;
}

// La ripresa dopo un arresto: in primo piano il terminale torna grezzo; in sottofondo resta
// alla shell, finche' il processo non torna in primo piano (un altro SIGCONT).
extern "C" void riprendi_il_modo_grezzo(int /*segnale*/)
{
    const int errno_di_prima = errno;
    if (imposta_terminale(grezzo, TCSANOW)) {
        grezzo_attivo = 1;
    }
    errno = errno_di_prima;
}

// Per la durata dell'attesa: i segnali che chiuderebbero o fermerebbero il processo con la
// loro azione predefinita passano dai gestori, e SIGCONT rimette il modo grezzo; alla fine
// tutto torna com'era. Un segnale ignorato (nohup) o con un gestore di chi chiama resta com'e'.
class segnali_gestiti {
public:
    segnali_gestiti()
    {
        sigset_t chiudono{};
        sigset_t fermano{};
        sigemptyset(&chiudono);
        sigemptyset(&fermano);
        // Alcuni numeri sono della libreria C: sigaction li rifiuta e non si toccano.
        for (int segnale = 1; segnale < NSIG; ++segnale) {
            if (sigaction(segnale, nullptr, &prima_[segnale]) != 0 ||
                prima_[segnale].sa_handler != SIG_DFL) {
                continue;
            }
            if (effetto_di(segnale) == effetto::chiude) {
                sigaddset(&chiudono, segnale);
            } else if (effetto_di(segnale) == effetto::ferma) {
                sigaddset(&fermano, segnale);
            }
        }
        // Mentre un gestore lavora, gli altri segnali che chiudono aspettano che finisca.
        struct sigaction muori {};
        muori.sa_handler = ripristina_e_muori;
        muori.sa_mask = chiudono;
        azione_ferma = {};
        azione_ferma.sa_handler = ripristina_e_fermati;
        azione_ferma.sa_mask = chiudono;
        struct sigaction riprendi {};
        riprendi.sa_handler = riprendi_il_modo_grezzo;
        sigemptyset(&riprendi.sa_mask);
        for (int segnale = 1; segnale < NSIG; ++segnale) {
            const struct sigaction* azione = nullptr;
            if (sigismember(&chiudono, segnale) == 1) {
                azione = &muori;
            } else if (sigismember(&fermano, segnale) == 1) {
                azione = &azione_ferma;
            } else if (segnale == SIGCONT && prima_[segnale].sa_handler == SIG_DFL) {
                azione = &riprendi;
            }
            gestito_[segnale] = azione != nullptr && sigaction(segnale, azione, nullptr) == 0;
        }
    }
    ~segnali_gestiti()
    {
        for (int segnale = 1; segnale < NSIG; ++segnale) {
            if (gestito_[segnale]) {
                sigaction(segnale, &prima_[segnale], nullptr);
            }
        }
    }
    segnali_gestiti(const segnali_gestiti&) = delete;
    segnali_gestiti& operator=(const segnali_gestiti&) = delete;
    segnali_gestiti(segnali_gestiti&&) = delete;
    segnali_gestiti& operator=(segnali_gestiti&&) = delete;

private:
    std::array<struct sigaction, NSIG> prima_{};
    std::array<bool, NSIG> gestito_{};
};

// Aspetta che il descrittore sia pronto per `evento` (POLLIN, POLLOUT); false se non c'e' da
// aspettare altro (un errore di poll che non sia un'interruzione).
bool aspetta_descrittore(int descrittore, short evento)
{
    pollfd attesa{descrittore, evento, 0};
    while (poll(&attesa, 1, -1) < 0) {
        if (errno != EINTR && errno != EAGAIN) {
            return false;
        }
    }
    return true;
}

// Vero se l'operazione su `descrittore` appena fallita va ripresa: interrotta da un segnale, o
// che avrebbe bloccato (un descrittore lasciato non bloccante da un altro programma) e ora e'
// pronto per `evento`.
bool da_riprendere(int descrittore, short evento)
{
    if (errno == EINTR) {
        return true;
    }
    return (errno == EAGAIN || errno == EWOULDBLOCK) && aspetta_descrittore(descrittore, evento);
}

// Legge un byte, il tasto; un segnale o un terminale non bloccante fanno solo aspettare, ogni
// altro errore finisce l'attesa.
void leggi_un_tasto()
{
    char tasto = 0;
    while (true) {
        if (read(STDIN_FILENO, &tasto, 1) >= 0 || !da_riprendere(STDIN_FILENO, POLLIN)) {
            return;
        }
    }
}

// Lo standard output scritto con write: una scrittura interrotta da un segnale riprende, una
// che bloccherebbe aspetta che il descrittore torni scrivibile; ogni altro errore e' un guasto,
// e quello che restava si butta (come fa stdio).
class uscita_con_attesa : public std::streambuf {
public:
    uscita_con_attesa() { svuota(); }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            sputc(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        const char* da = pbase();
        while (da < pptr()) {
            const ssize_t scritti = write(STDOUT_FILENO, da, static_cast<std::size_t>(pptr() - da));
            if (scritti > 0) {
                da += scritti;
            } else if (scritti == 0 || !da_riprendere(STDOUT_FILENO, POLLOUT)) {
                svuota();
                return -1;
            }
        }
        svuota();
        return 0;
    }

private:
    void svuota() { setp(testo_.data(), testo_.data() + testo_.size()); }

    std::array<char, 4096> testo_{};
};

uscita_con_attesa uscita;
std::streambuf* uscita_di_prima = nullptr;

// Mette il terminale in modo grezzo; un segnale che interrompe (in sottofondo: un arresto con
// SIGTTOU e la ripresa) fa solo riprovare. False se il terminale non lo accetta.
bool entra_nel_modo_grezzo()
{
    while (tcsetattr(STDIN_FILENO, TCSAFLUSH, &grezzo) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    grezzo_attivo = 1;
    return true;
}

}  // namespace

uscita_standard::uscita_standard()
{
    uscita_di_prima = std::cout.rdbuf(&uscita);
}

// Quello che resta si scrive prima di rimettere il buffer di prima.
uscita_standard::~uscita_standard()
{
    std::cout.flush();
    std::cout.rdbuf(uscita_di_prima);
}

void attendi_ingresso_pronto()
{
    static_cast<void>(aspetta_descrittore(STDIN_FILENO, POLLIN));
}

// Ctrl-C vale come tasto (ISIG spento), e cosi' Ctrl-S e Ctrl-Q (IXON spento, o il terminale li
// terrebbe per se' e Ctrl-S fermerebbe l'uscita): ogni tasto finisce l'attesa, e le
// impostazioni del terminale tornano sempre com'erano. TCSAFLUSH all'inizio scarta i tasti
// premuti prima della richiesta, che altrimenti la farebbero sparire subito; alla fine scarta
// il resto di una sequenza come quella di una freccia, che altrimenti arriverebbe alla shell.
void attendi_tasto()
{
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &originale) != 0) {
        return;
    }
    grezzo = originale;
    grezzo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    grezzo.c_iflag &= ~static_cast<tcflag_t>(IXON);
    grezzo.c_cc[VMIN] = 1;
    grezzo.c_cc[VTIME] = 0;
    const segnali_gestiti gestiti;
    if (!entra_nel_modo_grezzo()) {
        return;
    }
    leggi_un_tasto();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &originale);
    grezzo_attivo = 0;
}
