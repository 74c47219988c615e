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
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cartella_temporanea.h"
#include "impiccato.h"
#include "piattaforma.h"

namespace {

using namespace std::chrono_literals;

bool stesse_impostazioni(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Aspetta che il terminale sia in modo grezzo (senza ICANON ne' ECHO), come lo mette l'attesa
// del tasto; false se dopo 60 s non lo e' ancora. Si guarda il terminale, non l'orologio: su
// una macchina carica il passaggio puo' arrivare tardi.
bool aspetta_modo_grezzo(int terminale)
{
    const auto limite = std::chrono::steady_clock::now() + 60s;
    termios attuale{};
    while (tcgetattr(terminale, &attuale) != 0 || (attuale.c_lflag & (ICANON | ECHO)) != 0) {
        if (std::chrono::steady_clock::now() > limite) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Quanti byte aspettano di essere letti dal terminale, in modo grezzo (in modo canonico
// FIONREAD conterebbe solo le righe finite).
int byte_in_attesa(int terminale)
{
    termios grezzo{};
    tcgetattr(terminale, &grezzo);
    cfmakeraw(&grezzo);
    tcsetattr(terminale, TCSANOW, &grezzo);
    int quanti = -1;
    ioctl(terminale, FIONREAD, &quanti);
    return quanti;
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

    // Apre lo pseudo-terminale e ne ricorda le impostazioni iniziali.
    void apri_terminale()
    {
        ASSERT_EQ(openpty(&padrone, &schiavo, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(schiavo, &prima), 0);
    }

    // Avvia il programma nella cartella, con il terminale come ingresso e uscita (aperto qui
    // se non lo e' gia');
    // `prima_di_exec` gira nel figlio, appena prima di exec.
    void avvia(const std::function<void()>& prima_di_exec = [] {})
    {
        if (padrone < 0) {
            apri_terminale();
        }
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
            prima_di_exec();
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

    // Dopo `pausa` il gioco aspetta ancora il tasto (se no: `altrimenti`); poi un tasto lo chiude
    // con stato 1 e il terminale torna com'era.
    void aspetta_ancora_il_tasto(std::chrono::milliseconds pausa, const char* altrimenti)
    {
        std::this_thread::sleep_for(pausa);
        EXPECT_TRUE(ancora_vivo()) << altrimenti;
        scrivi("x");
        EXPECT_EQ(stato_finale(), 1);
        termios dopo{};
        ASSERT_EQ(tcgetattr(schiavo, &dopo), 0);
        EXPECT_TRUE(stesse_impostazioni(prima, dopo));
    }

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

TEST_P(TerminaleSenzaDizionario, UnTastoSenzaInvio)
{
    avvia();
    ASSERT_TRUE(aspetta("File dizionario ./vocab_IT.diz non presente!!!"));
    ASSERT_TRUE(aspetta("Premere un tasto per continuare . . . "));
    ASSERT_TRUE(aspetta_modo_grezzo(schiavo)) << "il terminale non e' passato in modo grezzo";
    ASSERT_TRUE(ancora_vivo());

    scrivi(GetParam().byte);  // un tasto solo, senza Invio
    EXPECT_EQ(stato_finale(), 1);
    termios dopo{};
    ASSERT_EQ(tcgetattr(schiavo, &dopo), 0);
    EXPECT_TRUE(stesse_impostazioni(prima, dopo));
    aspetta("\n");
    EXPECT_EQ(schermo.find(GetParam().byte, letto - 1), std::string::npos)
        << "il tasto non deve comparire sullo schermo";
    // Il resto di una sequenza (il "[A" di una freccia) non resta per la shell.
    EXPECT_EQ(byte_in_attesa(schiavo), 0);
}

// Un tasto premuto prima della richiesta (mentre il gioco si avvia) non la fa sparire subito.
TEST_F(Terminale, ITastiPremutiPrimaDellaRichiestaSonoScartati)
{
    apri_terminale();
    scrivi("x");
    // Il terminale passa i tasti alla sua disciplina di linea per conto suo, anche piu' tardi:
    // solo la sua eco dice che il tasto e' gia' arrivato, prima che il gioco parta (su una
    // macchina carica poteva arrivare dopo la richiesta, e valere come il tasto).
    ASSERT_TRUE(aspetta("x"));
    avvia();
    ASSERT_TRUE(aspetta("Premere un tasto per continuare . . . "));
    ASSERT_TRUE(aspetta_modo_grezzo(schiavo));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(ancora_vivo()) << "il tasto premuto prima ha chiuso l'attesa";
    scrivi("y");
    EXPECT_EQ(stato_finale(), 1);
}

INSTANTIATE_TEST_SUITE_P(Tasti, TerminaleSenzaDizionario,
                         testing::Values(tasto{"lettera", "x"}, tasto{"ctrl_c", "\x03"},
                                         tasto{"freccia", "\x1b[A"}),
                         [](const testing::TestParamInfo<tasto>& info) {
                             return std::string(info.param.nome);
                         });

struct segnale {
    const char* nome;
    int numero;
};

void PrintTo(const segnale& valore, std::ostream* os)
{
    *os << valore.nome;
}

std::string nome_del_segnale(const testing::TestParamInfo<segnale>& info)
{
    return info.param.nome;
}

// Tutti i segnali che, con la loro azione predefinita, chiudono il processo, con o senza un
// core (qui non scritto: RLIMIT_CORE 0): chiunque di questi arrivi durante l'attesa, il
// terminale torna com'era prima che il processo muoia.
const std::vector<segnale> segnali_di_fine = {
    {"sigterm", SIGTERM}, {"sighup", SIGHUP},     {"sigint", SIGINT},     {"sigquit", SIGQUIT},
    {"sigusr1", SIGUSR1}, {"sigusr2", SIGUSR2},   {"sigalrm", SIGALRM},   {"sigvtalrm", SIGVTALRM},
    {"sigprof", SIGPROF}, {"sigxcpu", SIGXCPU},   {"sigxfsz", SIGXFSZ},   {"sigpipe", SIGPIPE},
    {"sigpoll", SIGPOLL}, {"sigrtmin", SIGRTMIN}, {"sigrtmax", SIGRTMAX}, {"sigabrt", SIGABRT},
    {"sigsegv", SIGSEGV}, {"sigbus", SIGBUS},     {"sigfpe", SIGFPE},     {"sigill", SIGILL},
    {"sigtrap", SIGTRAP}, {"sigsys", SIGSYS},
};

class TerminaleChiusoDaUnSegnale : public Terminale, public testing::WithParamInterface<segnale> {};

// Chi chiude il gioco con kill o chiudendo la finestra ritrova il terminale com'era.
TEST_P(TerminaleChiusoDaUnSegnale, RimetteIlTerminale)
{
    avvia([] {
        const rlimit niente{0, 0};
        if (setrlimit(RLIMIT_CORE, &niente) != 0) {
            _exit(127);
        }
        // Compilato con AddressSanitizer, il suo runtime prende SEGV, BUS e FPE come farebbe un
        // gestore di chi chiama, che il gioco lascia al suo posto: qui restano all'azione
        // predefinita, come nel programma di un giocatore.
        const char* prima = std::getenv("ASAN_OPTIONS");
        const std::string opzioni = std::string(prima == nullptr ? "" : prima) +
                                    ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
        setenv("ASAN_OPTIONS", opzioni.c_str(), 1);
    });
    ASSERT_TRUE(aspetta("Premere un tasto per continuare . . . "));
    ASSERT_TRUE(aspetta_modo_grezzo(schiavo)) << "il terminale non e' passato in modo grezzo";

    ASSERT_EQ(kill(figlio, GetParam().numero), 0);
    const int stato = fine();
    ASSERT_NE(stato, -1) << "il programma non e' finito";
    EXPECT_TRUE(WIFSIGNALED(stato));
    EXPECT_EQ(WTERMSIG(stato), GetParam().numero);
    termios dopo{};
    ASSERT_EQ(tcgetattr(schiavo, &dopo), 0);
    EXPECT_TRUE(stesse_impostazioni(prima, dopo));
}

INSTANTIATE_TEST_SUITE_P(Segnali, TerminaleChiusoDaUnSegnale, testing::ValuesIn(segnali_di_fine),
                         nome_del_segnale);

class TerminaleConSegnaleIgnorato : public Terminale,
                                    public testing::WithParamInterface<segnale> {};

// Un segnale che chi ha avviato il gioco ignora (nohup, trap '' HUP) resta ignorato durante
// l'attesa: il gioco aspetta ancora il tasto.
TEST_P(TerminaleConSegnaleIgnorato, NonChiudeLAttesa)
{
    const int numero = GetParam().numero;
    avvia([numero] {
        if (signal(numero, SIG_IGN) == SIG_ERR) {
            _exit(127);
        }
    });
    ASSERT_TRUE(aspetta("Premere un tasto per continuare . . . "));
    ASSERT_TRUE(aspetta_modo_grezzo(schiavo));
    ASSERT_EQ(kill(figlio, numero), 0);
    aspetta_ancora_il_tasto(200ms, "il segnale ignorato ha chiuso il gioco");
}

// Un terminale lasciato non bloccante da un altro programma (O_NONBLOCK vale per tutti i
// descrittori che lo condividono): la lettura del tasto risponde EAGAIN, e l'attesa continua
// finche' il tasto arriva davvero.
TEST_F(Terminale, NonBloccanteAspettaIlTasto)
{
    avvia([] {
        if (fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK) != 0) {
            _exit(127);
        }
    });
    ASSERT_TRUE(aspetta("Premere un tasto per continuare . . . "));
    ASSERT_TRUE(aspetta_modo_grezzo(schiavo));
    aspetta_ancora_il_tasto(300ms, "l'attesa e' finita senza un tasto");
}

INSTANTIATE_TEST_SUITE_P(Segnali, TerminaleConSegnaleIgnorato,
                         testing::Values(segnale{"sighup", SIGHUP}, segnale{"sigint", SIGINT},
                                         segnale{"sigterm", SIGTERM}, segnale{"sigusr1", SIGUSR1}),
                         nome_del_segnale);

extern "C" void gestore_di_chi_chiama(int /*segnale*/) {}

bool stessa_azione(const struct sigaction& a, const struct sigaction& b)
{
    return a.sa_handler == b.sa_handler && a.sa_flags == b.sa_flags;
}

// Nello stesso processo, con lo standard input su uno pseudo-terminale (non quello di
// controllo) finche' la prova dura.
class AttendiTasto : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(openpty(&padrone, &schiavo, nullptr, nullptr, nullptr), 0);
        ingresso = dup(STDIN_FILENO);
        ASSERT_GE(dup2(schiavo, STDIN_FILENO), 0);
    }
    void TearDown() override
    {
        if (ingresso >= 0) {
            dup2(ingresso, STDIN_FILENO);
            close(ingresso);
        }
        close(padrone);
        close(schiavo);
    }

    int padrone = -1;
    int schiavo = -1;
    int ingresso = -1;
};

// Durante l'attesa i segnali di fine passano dal gestore del gioco, ma quelli ignorati o con un
// gestore di chi chiama restano com'erano; dopo, tutto e' come prima.
TEST_F(AttendiTasto, RimetteTerminaleESegnaliComeErano)
{

    struct sigaction proprio {};
    proprio.sa_handler = gestore_di_chi_chiama;
    sigemptyset(&proprio.sa_mask);
    struct sigaction usr1_prima {};
    ASSERT_EQ(sigaction(SIGUSR1, &proprio, &usr1_prima), 0);
    sighandler_t usr2_prima = signal(SIGUSR2, SIG_IGN);
    // Anche un segnale che di solito non fa niente puo' avere un gestore di chi chiama.
    struct sigaction winch_prima {};
    ASSERT_EQ(sigaction(SIGWINCH, &proprio, &winch_prima), 0);
    // Ogni azione letta e rimessa una volta: la libreria C aggiunge le sue opzioni (glibc
    // SA_RESTORER) alla prima sigaction, e il confronto deve vedere solo quelle del gioco.
    std::array<struct sigaction, NSIG> prima{};
    for (int s = 1; s < NSIG; ++s) {
        if (sigaction(s, nullptr, &prima[s]) == 0 && sigaction(s, &prima[s], nullptr) == 0) {
            sigaction(s, nullptr, &prima[s]);
        }
    }
    termios terminale_prima{};
    ASSERT_EQ(tcgetattr(schiavo, &terminale_prima), 0);

    struct sigaction term_durante {};
    struct sigaction usr1_durante {};
    struct sigaction usr2_durante {};
    struct sigaction winch_durante {};
    std::thread tasto([&] {
        if (aspetta_modo_grezzo(schiavo)) {
            sigaction(SIGTERM, nullptr, &term_durante);
            sigaction(SIGUSR1, nullptr, &usr1_durante);
            sigaction(SIGUSR2, nullptr, &usr2_durante);
            sigaction(SIGWINCH, nullptr, &winch_durante);
        }
        static_cast<void>(write(padrone, "k", 1));
    });
    attendi_tasto();
    tasto.join();

    EXPECT_NE(term_durante.sa_handler, SIG_DFL) << "SIGTERM non gestito durante l'attesa";
    EXPECT_EQ(usr1_durante.sa_handler, gestore_di_chi_chiama);
    EXPECT_EQ(usr2_durante.sa_handler, SIG_IGN);
    EXPECT_EQ(winch_durante.sa_handler, gestore_di_chi_chiama);
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction dopo {};
        sigaction(s, nullptr, &dopo);
        EXPECT_TRUE(stessa_azione(prima[s], dopo)) << "segnale " << s;
    }
    termios terminale_dopo{};
    ASSERT_EQ(tcgetattr(schiavo, &terminale_dopo), 0);
    EXPECT_TRUE(stesse_impostazioni(terminale_prima, terminale_dopo));

    sigaction(SIGUSR1, &usr1_prima, nullptr);
    sigaction(SIGWINCH, &winch_prima, nullptr);
    EXPECT_NE(signal(SIGUSR2, usr2_prima), SIG_ERR);
}

volatile std::sig_atomic_t riprese_viste = 0;

extern "C" void conta_le_riprese(int /*segnale*/)
{
    riprese_viste = riprese_viste + 1;
}

// Il gestore di SIGCONT di chi chiama resta suo durante l'attesa, ed e' chiamato quando il
// segnale arriva; la maschera dei segnali dopo l'attesa e' quella di prima.
TEST_F(AttendiTasto, ChiamaIlGestoreDiSigcontDiChiChiama)
{
    struct sigaction proprio {};
    proprio.sa_handler = conta_le_riprese;
    sigemptyset(&proprio.sa_mask);
    struct sigaction cont_prima {};
    ASSERT_EQ(sigaction(SIGCONT, &proprio, &cont_prima), 0);
    sigset_t maschera_prima{};
    ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &maschera_prima), 0);
    riprese_viste = 0;

    std::thread tasto([&] {
        // I segnali del processo arrivano al filo che aspetta il tasto, non a questo.
        sigset_t tutti{};
        sigfillset(&tutti);
        pthread_sigmask(SIG_BLOCK, &tutti, nullptr);
        if (aspetta_modo_grezzo(schiavo)) {
            kill(getpid(), SIGCONT);
            const auto limite = std::chrono::steady_clock::now() + 10s;
            while (riprese_viste == 0 && std::chrono::steady_clock::now() < limite) {
                std::this_thread::sleep_for(5ms);
            }
        }
        static_cast<void>(write(padrone, "k", 1));
    });
    attendi_tasto();
    tasto.join();

    EXPECT_EQ(riprese_viste, 1);
    sigset_t maschera_dopo{};
    ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &maschera_dopo), 0);
    for (int s = 1; s < NSIG; ++s) {
        EXPECT_EQ(sigismember(&maschera_prima, s), sigismember(&maschera_dopo, s))
            << "segnale " << s;
    }
    sigaction(SIGCONT, &cont_prima, nullptr);
}

}  // namespace
