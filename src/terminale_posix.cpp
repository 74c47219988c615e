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
#include <iostream>
#include <streambuf>

#include "piattaforma.h"

namespace {

// I segnali che non chiudono il processo: non si possono prendere, o fermano soltanto, o di
// solito non fanno niente. Tutti gli altri lo chiudono, e prima il terminale deve tornare
// com'era, o la shell resta senza eco.
constexpr std::array<int, 9> segnali_innocui = {SIGKILL,  SIGSTOP, SIGCHLD, SIGCONT, SIGURG,
                                                SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};

bool chiude_il_processo(int segnale)
{
    return std::find(segnali_innocui.begin(), segnali_innocui.end(), segnale) ==
           segnali_innocui.end();
}

termios originale{};

// Rimette il terminale com'era e lascia che il segnale chiuda il processo come al solito.
extern "C" void ripristina_e_muori(int segnale)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &originale);
    // Se non riuscissero non resterebbe altro da fare: il segnale ha gia' il suo effetto.
    static_cast<void>(std::signal(segnale, SIG_DFL));
    static_cast<void>(std::raise(segnale));  // arriva appena il gestore finisce
}

// Per la durata dell'attesa: i segnali che chiuderebbero il processo con la loro azione
// predefinita passano dal gestore, poi tornano com'erano. Un segnale ignorato (nohup) o con
// un gestore di chi chiama resta com'e'.
class segnali_gestiti {
public:
    segnali_gestiti()
    {
        struct sigaction azione {};
        azione.sa_handler = ripristina_e_muori;
        sigemptyset(&azione.sa_mask);
        // Alcuni numeri sono della libreria C: sigaction li rifiuta e non si toccano.
        for (int segnale = 1; segnale < NSIG; ++segnale) {
            if (chiude_il_processo(segnale) && sigaction(segnale, nullptr, &prima_[segnale]) == 0 &&
                prima_[segnale].sa_handler == SIG_DFL) {
                sigaddset(&azione.sa_mask, segnale);
            }
        }
        for (int segnale = 1; segnale < NSIG; ++segnale) {
            gestito_[segnale] = sigismember(&azione.sa_mask, segnale) == 1 &&
                                sigaction(segnale, &azione, nullptr) == 0;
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

// Ctrl-C vale come tasto (ISIG spento), cosi' le impostazioni del terminale tornano sempre
// com'erano. TCSAFLUSH all'inizio scarta i tasti premuti prima della richiesta, che
// altrimenti la farebbero sparire subito; alla fine scarta il resto di una sequenza come
// quella di una freccia, che altrimenti arriverebbe alla shell.
void attendi_tasto()
{
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &originale) != 0) {
        return;
    }
    const segnali_gestiti gestiti;
    termios grezzo = originale;
    grezzo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    grezzo.c_cc[VMIN] = 1;
    grezzo.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &grezzo) != 0) {
        return;
    }
    leggi_un_tasto();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &originale);
}
