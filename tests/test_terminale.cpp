// Il programma in un terminale vero (uno pseudo-terminale): richieste visibili prima di ogni
// attesa, righe chiuse da Invio, attesa di un solo tasto e terminale rimesso com'era.
#include <fcntl.h>
#include <poll.h>
#if __has_include(<pty.h>)
#include <pty.h>  // glibc, musl
#elif __has_include(<util.h>)
#include <util.h>  // macOS, OpenBSD, NetBSD
#else
#include <libutil.h>  // FreeBSD
#endif
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "cartella_temporanea.h"

namespace {

using namespace std::chrono_literals;

bool stesse_impostazioni(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class Terminale : public testing::Test {
protected:
    void TearDown() override
    {
        if (figlio > 0 && !finito) {
            kill(figlio, SIGKILL);
            waitpid(figlio, nullptr, 0);
        }
        if (padrone >= 0) {
            close(padrone);
        }
        if (schiavo >= 0) {
            close(schiavo);
        }
    }

    // Avvia il programma nella cartella, con il terminale come ingresso e uscita.
    void avvia()
    {
        ASSERT_EQ(openpty(&padrone, &schiavo, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(schiavo, &prima), 0);
        figlio = fork();
        ASSERT_GE(figlio, 0);
        if (figlio == 0) {
            setsid();
            ioctl(schiavo, TIOCSCTTY, 0);
            dup2(schiavo, STDIN_FILENO);
            dup2(schiavo, STDOUT_FILENO);
            dup2(schiavo, STDERR_FILENO);
            close(padrone);
            close(schiavo);
            if (chdir(cartella.percorso().c_str()) == 0) {
                execl(IMPICCATO_ESEGUIBILE, IMPICCATO_ESEGUIBILE, nullptr);
            }
            _exit(127);
        }
    }

    // Legge lo schermo finche' non compare `atteso` (dopo quanto gia' visto) o passano 60 s.
    bool aspetta(const std::string& atteso)
    {
        const auto limite = std::chrono::steady_clock::now() + 60s;
        while (schermo.find(atteso, letto) == std::string::npos) {
            if (std::chrono::steady_clock::now() > limite) {
                return false;
            }
            pollfd p{padrone, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                std::array<char, 4096> dati{};
                const ssize_t n = read(padrone, dati.data(), dati.size());
                if (n > 0) {
                    schermo.append(dati.data(), static_cast<std::size_t>(n));
                }
            }
        }
        letto = schermo.find(atteso, letto) + atteso.size();
        return true;
    }

    void scrivi(const std::string& tasti) const
    {
        ASSERT_EQ(write(padrone, tasti.data(), tasti.size()), static_cast<ssize_t>(tasti.size()));
    }

    // Aspetta la fine del programma per al massimo 60 s; restituisce lo stato di waitpid,
    // o -1 se non e' finito.
    int fine()
    {
        const auto limite = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < limite) {
            int stato = 0;
            if (waitpid(figlio, &stato, WNOHANG) == figlio) {
                finito = true;
                return stato;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    // Restituisce lo stato d'uscita del programma, o -1 se non e' uscito da solo.
    int stato_finale()
    {
        const int stato = fine();
        return stato != -1 && WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
    }

    bool ancora_vivo() const { return waitpid(figlio, nullptr, WNOHANG) == 0; }

    cartella_temporanea cartella;
    int padrone = -1;
    int schiavo = -1;
    pid_t figlio = -1;
    bool finito = false;
    termios prima{};
    std::string schermo;
    std::size_t letto = 0;
};

TEST_F(Terminale, LeRigheChiuseDaInvioGiocanoUnTurnoPerCarattere)
{
    cartella.scrivi("vocab_IT.diz", "casa\n");
    avvia();
    ASSERT_TRUE(aspetta("per vedere le lettere gia' inserite: "));
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(ancora_vivo());  // la richiesta e' sullo schermo e il programma aspetta
    scrivi("c a\r");
    ASSERT_TRUE(aspetta("c___"));
    ASSERT_TRUE(aspetta("ca_a"));
    ASSERT_TRUE(aspetta("per vedere le lettere gia' inserite: "));
    scrivi("s\r");
    ASSERT_TRUE(aspetta("|Hai vinto!!!|"));
    ASSERT_TRUE(aspetta("Ancora?"));
    scrivi("n\r");
    EXPECT_EQ(stato_finale(), 0);
    termios dopo{};
    ASSERT_EQ(tcgetattr(schiavo, &dopo), 0);
    EXPECT_TRUE(stesse_impostazioni(prima, dopo));
}

struct tasto {
    const char* nome;
    std::string byte;
};

void PrintTo(const tasto& t, std::ostream* os)
{
    *os << t.nome;
}

class TerminaleSenzaDizionario : public Terminale, public testing::WithParamInterface<tasto> {};

TEST_P(TerminaleSenzaDizionario, AspettaUnTastoSenzaInvioEFinisceConStatoUno)
{
    avvia();
    ASSERT_TRUE(aspetta("File dizionario ./vocab_IT.diz non presente!!!"));
    ASSERT_TRUE(aspetta("Premere un tasto per continuare . . . "));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(ancora_vivo());
    termios durante{};
    ASSERT_EQ(tcgetattr(schiavo, &durante), 0);
    EXPECT_EQ(durante.c_lflag & (ICANON | ECHO), 0u);

    scrivi(GetParam().byte);  // un tasto solo, senza Invio
    EXPECT_EQ(stato_finale(), 1);
    termios dopo{};
    ASSERT_EQ(tcgetattr(schiavo, &dopo), 0);
    EXPECT_TRUE(stesse_impostazioni(prima, dopo));
    aspetta("\n");
    EXPECT_EQ(schermo.find(GetParam().byte, letto - 1), std::string::npos)
        << "il tasto non deve comparire sullo schermo";
}

INSTANTIATE_TEST_SUITE_P(Tasti, TerminaleSenzaDizionario,
                         testing::Values(tasto{"lettera", "x"}, tasto{"ctrl_c", "\x03"},
                                         tasto{"freccia", "\x1b[A"}),
                         [](const testing::TestParamInfo<tasto>& info) {
                             return std::string(info.param.nome);
                         });

class TerminaleChiusoDaUnSegnale : public Terminale, public testing::WithParamInterface<int> {};

// Chi chiude il gioco con kill o chiudendo la finestra ritrova il terminale com'era.
TEST_P(TerminaleChiusoDaUnSegnale, RimetteIlTerminaleEFinisceConQuelSegnale)
{
    avvia();
    ASSERT_TRUE(aspetta("Premere un tasto per continuare . . . "));
    termios durante{};
    for (int i = 0; i < 100 && (tcgetattr(schiavo, &durante) != 0 || (durante.c_lflag & ECHO) != 0);
         ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(durante.c_lflag & (ICANON | ECHO), 0u) << "il terminale non e' in modo grezzo";

    ASSERT_EQ(kill(figlio, GetParam()), 0);
    const int stato = fine();
    ASSERT_NE(stato, -1) << "il programma non e' finito";
    EXPECT_TRUE(WIFSIGNALED(stato));
    EXPECT_EQ(WTERMSIG(stato), GetParam());
    termios dopo{};
    ASSERT_EQ(tcgetattr(schiavo, &dopo), 0);
    EXPECT_TRUE(stesse_impostazioni(prima, dopo));
}

INSTANTIATE_TEST_SUITE_P(Segnali, TerminaleChiusoDaUnSegnale, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "sigterm" : "sighup");
                         });

}  // namespace
