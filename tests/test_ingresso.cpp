// Uno standard input guasto non e' la fine dell'ingresso, e uno che non ha ancora niente da
// dare (non bloccante) non e' ne' l'una ne' l'altro: il programma vero, in un processo a parte.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "cartella_temporanea.h"
#include "flusso_guasto.h"
#include "impiccato.h"
#include "processo.h"
#include "uscita_catturata.h"

namespace {

using namespace std::chrono_literals;

// Avvia il programma con lo standard input su una pipe non bloccante (O_NONBLOCK lasciato da
// un altro programma su una pipe o su un terminale condiviso), dove un giocatore lento scrive
// ogni pezzo dopo la sua pausa; dopo l'ultimo la pipe si chiude.
esecuzione avvia_con_giocatore_lento(
    const std::filesystem::path& cartella,
    const std::vector<std::pair<std::chrono::milliseconds, std::string>>& pezzi)
{
    std::array<int, 2> tubo{};
    if (pipe(tubo.data()) != 0 ||
        fcntl(tubo[0], F_SETFL, fcntl(tubo[0], F_GETFL) | O_NONBLOCK) != 0) {
        ADD_FAILURE() << "pipe non bloccante non creata";
        return {};
    }
    std::thread giocatore([&pezzi, scrittura = tubo[1]] {
        for (const auto& [pausa, testo] : pezzi) {
            std::this_thread::sleep_for(pausa);
            static_cast<void>(write(scrittura, testo.data(), testo.size()));
        }
        close(scrittura);
    });
    esecuzione e = avvia_con_ingresso(cartella, [&tubo] {
        if (dup2(tubo[0], STDIN_FILENO) < 0) {
            _exit(127);
        }
        close(tubo[0]);
        close(tubo[1]);
    });
    giocatore.join();
    close(tubo[0]);
    return e;
}

class Ingresso : public testing::Test {
protected:
    void SetUp() override { cartella.scrivi("vocab_IT.diz", "casa\n"); }
    cartella_temporanea cartella;
};

struct ingresso_guasto {
    const char* nome;
    std::function<void(const std::string& cartella)> prepara;  // nel figlio, prima di exec
};

void PrintTo(const ingresso_guasto& valore, std::ostream* os)
{
    *os << valore.nome;
}

class IngressoGuasto : public Ingresso, public testing::WithParamInterface<ingresso_guasto> {};

// Finisce come alla fine dell'ingresso, con l'ultimo a capo, ma con stato 1.
TEST_P(IngressoGuasto, FinisceComeAllaFineMaConStatoUno)
{
    const esecuzione finito = avvia(cartella.percorso(), "");
    ASSERT_EQ(finito.stato, 0);
    const std::string percorso = cartella.percorso().string();
    const esecuzione e =
        avvia_con_ingresso(cartella.percorso(), [&] { GetParam().prepara(percorso); });
    EXPECT_EQ(e.stato, 1);
    EXPECT_EQ(e.errori, "");
    EXPECT_EQ(dalla_partita(e.uscita), dalla_partita(finito.uscita));
}

INSTANTIATE_TEST_SUITE_P(
    Casi, IngressoGuasto,
    testing::Values(
        // read risponde EISDIR.
        ingresso_guasto{"una_cartella",
                        [](const std::string& c) { ingresso_da(c, O_RDONLY | O_DIRECTORY); }},
        // read risponde EBADF.
        ingresso_guasto{"descrittore_chiuso", [](const std::string&) { close(STDIN_FILENO); }},
        ingresso_guasto{"aperto_in_sola_scrittura",
                        [](const std::string& c) { ingresso_da(c + "/vocab_IT.diz", O_WRONLY); }}),
    [](const testing::TestParamInfo<ingresso_guasto>& info) {
        return std::string(info.param.nome);
    });

// Uno standard input non bloccante (O_NONBLOCK lasciato da un altro programma su una pipe o
// su un terminale condiviso): le mosse che arrivano tardi, al primo turno e alla domanda
// "Ancora?", si giocano tutte; aspettarle non fa girare a vuoto il processore.
TEST_F(Ingresso, NonBloccanteAspettaLeMosseCheArrivanoTardi)
{
    const esecuzione normale = avvia(cartella.percorso(), "c a s n");
    ASSERT_EQ(normale.stato, 0);

    const esecuzione e =
        avvia_con_giocatore_lento(cartella.percorso(), {{1s, "c a s"}, {500ms, " n\n"}});
    EXPECT_EQ(e.stato, 0);
    EXPECT_EQ(e.errori, "");
    EXPECT_EQ(dalla_partita(e.uscita), dalla_partita(normale.uscita));
    EXPECT_LT(e.secondi_di_processore, 0.25);
}

// Uno standard input non bloccante che finisce dopo un'attesa (chi scrive chiude senza aver
// scritto niente): e' la fine dell'ingresso, stato 0, anche se la lettura di prima aveva
// lasciato l'indicatore d'errore di stdin acceso.
TEST_F(Ingresso, NonBloccanteCheFinisceDopoUnAttesaEFine)
{
    const esecuzione finito = avvia(cartella.percorso(), "c ");
    ASSERT_EQ(finito.stato, 0);

    const esecuzione e = avvia_con_giocatore_lento(cartella.percorso(), {{0ms, "c "}, {500ms, ""}});
    EXPECT_EQ(e.stato, 0);
    EXPECT_EQ(dalla_partita(e.uscita), dalla_partita(finito.uscita));
}

// Uno standard input non bloccante su una pipe che chi scrive tiene aperta: ogni mossa ha la
// sua risposta prima che arrivi la seguente (il gioco non aspetta altro ingresso ne' la fine
// della pipe), e l'attesa fra una mossa e l'altra non fa girare a vuoto il processore.
TEST_F(Ingresso, NonBloccanteRispondeAOgniMossaConLaPipeAperta)
{
    std::array<int, 2> ingresso{};
    std::array<int, 2> uscita{};
    ASSERT_EQ(pipe(ingresso.data()), 0);
    ASSERT_EQ(pipe(uscita.data()), 0);
    ASSERT_EQ(fcntl(ingresso[0], F_SETFL, fcntl(ingresso[0], F_GETFL) | O_NONBLOCK), 0);
    const pid_t figlio = avvia_con_descrittori(cartella.percorso(), ingresso[0], uscita[1], -1,
                                               {ingresso[1], uscita[0]});
    ASSERT_GE(figlio, 0);
    close(ingresso[0]);
    close(uscita[1]);
    std::string schermo;
    // Legge l'uscita finche' `atteso` compare `volte` volte; false dopo 10 s.
    const auto aspetta = [&](const std::string& atteso, int volte) {
        const auto limite = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < limite) {
            int viste = 0;
            for (auto da = schermo.find(atteso); da != std::string::npos;
                 da = schermo.find(atteso, da + 1)) {
                ++viste;
            }
            if (viste >= volte) {
                return true;
            }
            pollfd pronto{uscita[0], POLLIN, 0};
            std::array<char, 4096> pezzo{};
            if (poll(&pronto, 1, 100) == 1) {
                const ssize_t letti = read(uscita[0], pezzo.data(), pezzo.size());
                if (letti <= 0) {
                    return false;
                }
                schermo.append(pezzo.data(), static_cast<std::size_t>(letti));
            }
        }
        return false;
    };
    const std::string richiesta = "per vedere le lettere gia' inserite: ";
    EXPECT_TRUE(aspetta(richiesta, 1));
    for (const auto& [mossa, risposta, volte] :
         {std::tuple{"c\n", richiesta, 2}, std::tuple{"a\n", richiesta, 3},
          std::tuple{"s\n", std::string("Ancora?"), 1}}) {
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(write(ingresso[1], mossa, 2), 2);
        EXPECT_TRUE(aspetta(risposta, volte)) << "nessuna risposta a " << mossa << schermo;
    }
    ASSERT_EQ(write(ingresso[1], "n\n", 2), 2);
    int stato = 0;
    rusage uso{};
    ASSERT_EQ(wait4(figlio, &stato, 0, &uso), figlio);
    close(ingresso[1]);
    close(uscita[0]);
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
    EXPECT_NE(schermo.find("|Hai vinto!!!|"), std::string::npos);
    const double processore =
        static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
        static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(processore, 0.25);
}

extern "C" void gestore_che_interrompe(int /*segnale*/) {}

// Nello stesso processo, con un gestore di chi chiama senza SA_RESTART: il segnale interrompe
// la lettura dello standard input (EINTR), e il gioco aspetta ancora le mosse invece di finire.
TEST_F(Ingresso, UnSegnaleDiChiChiamaNonChiudeLAttesa)
{
    dentro_cartella dentro(cartella.percorso());
    std::string normale;
    {
        uscita_catturata cattura("c a s n");
        ASSERT_EQ(gioca(), 0);
        normale = cattura.testo();
    }
    std::array<int, 2> tubo{};
    ASSERT_EQ(pipe(tubo.data()), 0);
    const int ingresso = dup(STDIN_FILENO);
    ASSERT_GE(dup2(tubo[0], STDIN_FILENO), 0);
    close(tubo[0]);
    struct sigaction interrompe {};
    interrompe.sa_handler = gestore_che_interrompe;
    sigemptyset(&interrompe.sa_mask);
    struct sigaction usr1_prima {};
    ASSERT_EQ(sigaction(SIGUSR1, &interrompe, &usr1_prima), 0);

    const pthread_t gioco = pthread_self();
    std::thread giocatore([gioco, scrittura = tubo[1]] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(50ms);
            pthread_kill(gioco, SIGUSR1);
        }
        static_cast<void>(write(scrittura, "c a s n\n", 8));
        close(scrittura);
    });
    std::ostringstream uscita;
    std::streambuf* prima = std::cout.rdbuf(uscita.rdbuf());
    std::cin.clear();
    const int stato = gioca();
    std::cout.rdbuf(prima);
    giocatore.join();

    sigaction(SIGUSR1, &usr1_prima, nullptr);
    dup2(ingresso, STDIN_FILENO);
    close(ingresso);
    std::clearerr(stdin);
    std::cin.clear();
    EXPECT_EQ(stato, 0);
    EXPECT_EQ(dalla_partita(uscita.str()), dalla_partita(normale));
}

struct guasto_nel_processo {
    const char* nome;
    std::string mosse;  // poi il buffer di std::cin si guasta
};

void PrintTo(const guasto_nel_processo& valore, std::ostream* os)
{
    *os << valore.nome;
}

class GuastoNelProcesso : public Ingresso,
                          public testing::WithParamInterface<guasto_nel_processo> {};

// Nello stesso processo, con std::cin su un buffer che dopo le mosse si guasta: il gioco
// finisce come alla fine dell'ingresso nello stesso punto, ma con stato 1.
TEST_P(GuastoNelProcesso, FinisceComeAllaFineMaConStatoUno)
{
    dentro_cartella dentro(cartella.percorso());
    std::string finito;
    {
        uscita_catturata cattura(GetParam().mosse);
        ASSERT_EQ(gioca(), 0);
        finito = cattura.testo();
    }
    uscita_catturata cattura;
    guasto_a guasto(GetParam().mosse, GetParam().mosse.size());
    std::streambuf* prima = std::cin.rdbuf(&guasto);
    const int stato = gioca();
    std::cin.rdbuf(prima);
    EXPECT_EQ(stato, 1);
    EXPECT_EQ(dalla_partita(cattura.testo()), dalla_partita(finito));
}

INSTANTIATE_TEST_SUITE_P(Punti, GuastoNelProcesso,
                         testing::Values(guasto_nel_processo{"al_turno", "c a"},
                                         guasto_nel_processo{"alla_domanda_ancora", "c a s"}),
                         [](const testing::TestParamInfo<guasto_nel_processo>& info) {
                             return std::string(info.param.nome);
                         });

}  // namespace
