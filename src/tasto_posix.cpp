// L'attesa di un tasto sui sistemi POSIX: il terminale in modo grezzo per un solo byte.
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "impiccato.h"

namespace {

// I segnali che possono chiudere il gioco mentre aspetta: prima di morire il terminale
// deve tornare com'era, o la shell resta senza eco.
constexpr std::array<int, 4> segnali_di_fine = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

termios originale{};

// Rimette il terminale com'era e lascia che il segnale chiuda il processo come al solito.
extern "C" void ripristina_e_muori(int segnale)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &originale);
    // Se non riuscissero non resterebbe altro da fare: il segnale ha gia' il suo effetto.
    static_cast<void>(std::signal(segnale, SIG_DFL));
    static_cast<void>(std::raise(segnale));  // arriva appena il gestore finisce
}

// Per la durata dell'attesa: i segnali di fine passano dal gestore, poi tornano com'erano.
class segnali_gestiti {
public:
    segnali_gestiti()
    {
        struct sigaction azione {};
        azione.sa_handler = ripristina_e_muori;
        sigemptyset(&azione.sa_mask);
        for (const int segnale : segnali_di_fine) {
            sigaddset(&azione.sa_mask, segnale);
        }
        // Un segnale ignorato da chi ha avviato il gioco (nohup) resta ignorato.
        for (std::size_t i = 0; i < segnali_di_fine.size(); ++i) {
            sigaction(segnali_di_fine[i], nullptr, &prima_[i]);
            if (prima_[i].sa_handler != SIG_IGN) {
                sigaction(segnali_di_fine[i], &azione, nullptr);
            }
        }
    }
    ~segnali_gestiti()
    {
        for (std::size_t i = 0; i < segnali_di_fine.size(); ++i) {
            sigaction(segnali_di_fine[i], &prima_[i], nullptr);
        }
    }
    segnali_gestiti(const segnali_gestiti&) = delete;
    segnali_gestiti& operator=(const segnali_gestiti&) = delete;
    segnali_gestiti(segnali_gestiti&&) = delete;
    segnali_gestiti& operator=(segnali_gestiti&&) = delete;

private:
    std::array<struct sigaction, segnali_di_fine.size()> prima_{};
};

}  // namespace

// Ctrl-C vale come tasto (ISIG spento), cosi' le impostazioni del terminale tornano sempre
// com'erano; TCSAFLUSH scarta anche il resto di una sequenza come quella di una freccia.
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
    char tasto = 0;
    while (read(STDIN_FILENO, &tasto, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &originale);
}
