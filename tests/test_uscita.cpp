// Uno standard output che non si puo' piu' scrivere: il gioco si ferma subito con stato 1,
// senza aspettare l'ingresso e senza scrivere sullo standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "cartella_temporanea.h"
#include "impiccato.h"
#include "processo.h"
#include "uscita_catturata.h"

namespace {

using namespace std::chrono_literals;

// Uno standard output che accetta solo i primi `capienza` byte; poi ogni scrittura fallisce.
class uscita_limitata : public std::streambuf {
public:
    explicit uscita_limitata(std::size_t capienza) : capienza_(capienza) {}
    const std::string& scritto() const { return scritto_; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* dati, std::streamsize quanti) override
    {
        const std::size_t posto = capienza_ - scritto_.size();
        const std::size_t presi = std::min(posto, static_cast<std::size_t>(quanti));
        scritto_.append(dati, presi);
        return static_cast<std::streamsize>(presi);
    }

private:
    std::size_t capienza_;
    std::string scritto_;
};

constexpr std::time_t secondo_fisso = 1'765'000'000;
std::time_t orologio_fisso()
{
    return secondo_fisso;
}

// Per ogni punto in cui l'uscita puo' guastarsi, dalla riga d'avvio all'ultimo a capo di due
// partite, il gioco restituisce 1 e non scrive niente dopo il guasto.
TEST(UscitaGuasta, OgniPuntoDelDialogoFinisceConStatoUno)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", "casa\n");
    dentro_cartella dentro(cartella.percorso());
    const std::string ingresso = "c | c x a s s c a s n";
    std::string completo;
    {
        uscita_catturata cattura(ingresso);
        ASSERT_EQ(gioca(orologio_fisso), 0);
        completo = cattura.testo();
    }
    for (std::size_t capienza = 0; capienza < completo.size(); ++capienza) {
        uscita_catturata cattura(ingresso);
        uscita_limitata limitata(capienza);
        std::streambuf* prima = std::cout.rdbuf(&limitata);
        const int stato = gioca(orologio_fisso);
        std::cout.rdbuf(prima);
        ASSERT_EQ(stato, 1) << "guasto dopo " << capienza << " byte";
        ASSERT_EQ(limitata.scritto(), completo.substr(0, capienza));
    }
}

// Il gioco sorveglia std::cout con le eccezioni solo mentre gioca: chi lo chiama ritrova la
// maschera che aveva, dopo una sessione normale e dopo un guasto.
TEST(UscitaGuasta, LaMascheraDelleEccezioniTornaComEra)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", "casa\n");
    dentro_cartella dentro(cartella.percorso());
    for (const std::size_t capienza : {std::size_t{1} << 20, std::size_t{10}}) {
        uscita_catturata cattura("c a s n");
        uscita_limitata limitata(capienza);
        std::streambuf* prima = std::cout.rdbuf(&limitata);
        std::cout.exceptions(std::ios::eofbit);
        const int stato = gioca(orologio_fisso);
        const std::ios::iostate maschera = std::cout.exceptions();
        std::cout.exceptions(std::ios::goodbit);
        std::cout.rdbuf(prima);
        EXPECT_EQ(stato, capienza == 10 ? 1 : 0);
        EXPECT_EQ(maschera, std::ios::eofbit) << "capienza " << capienza;
    }
}

struct esito {
    int stato = -1;       // lo stato d'uscita, se il processo e' uscito da solo
    int segnale = 0;      // il segnale che l'ha chiuso, se e' andata cosi'
    bool appeso = false;  // non era finito dopo 60 s: aspettava l'ingresso o girava a vuoto
    std::string errori;
};

// Avvia il programma con lo standard input su una pipe che resta aperta dopo `ingresso`, cosi'
// un programma che aspettasse ancora l'ingresso resterebbe appeso (con `poi_fine` invece la
// pipe si chiude: l'ingresso finisce). `prepara_uscita` sistema lo standard output nel figlio,
// prima di exec.
esito avvia_con_uscita(const cartella_temporanea& cartella, const std::string& ingresso,
                       const std::function<void()>& prepara_uscita, bool poi_fine = false)
{
    std::array<int, 2> tubo{};
    if (pipe(tubo.data()) != 0) {
        return {};
    }
    const std::string errori = (cartella.percorso() / ".errori").string();
    const int err = open(errori.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0) {
        return {};
    }
    const pid_t figlio = avvia_con_descrittori(cartella.percorso(), tubo[0], -1, err,
                                               {tubo[0], tubo[1]}, prepara_uscita);
    close(err);
    close(tubo[0]);
    // Se il figlio e' gia' finito, la scrittura non deve uccidere il test.
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        ADD_FAILURE() << "SIGPIPE non ignorato";
    }
    if (!ingresso.empty() && write(tubo[1], ingresso.data(), ingresso.size()) < 0) {
        ADD_FAILURE() << "ingresso non scritto";
    }
    if (poi_fine) {
        close(tubo[1]);
        tubo[1] = -1;
    }
    esito e;
    int stato = 0;
    const auto limite = std::chrono::steady_clock::now() + 60s;
    while (waitpid(figlio, &stato, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limite) {
            e.appeso = true;
            kill(figlio, SIGKILL);
            waitpid(figlio, &stato, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    if (tubo[1] >= 0) {
        close(tubo[1]);
    }
    if (!e.appeso && WIFEXITED(stato)) {
        e.stato = WEXITSTATUS(stato);
    } else if (!e.appeso && WIFSIGNALED(stato)) {
        e.segnale = WTERMSIG(stato);
    }
    e.errori = leggi_file(errori);
    return e;
}

// Lo standard output su un file che non puo' crescere oltre `byte` (SIGXFSZ ignorato, cosi'
// la scrittura fallisce con EFBIG invece di uccidere il processo).
std::function<void()> file_limitato(const std::string& percorso, rlim_t byte)
{
    return [percorso, byte] {
        const int out = open(percorso.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const rlimit limite{byte, byte};
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || setrlimit(RLIMIT_FSIZE, &limite) != 0 ||
            signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
            _exit(127);
        }
    };
}

// Nel figlio: lo standard output su una pipe che nessuno legge, con SIGPIPE come detto.
void pipe_senza_lettore(sighandler_t sigpipe)
{
    std::array<int, 2> verso{};
    if (pipe(verso.data()) != 0 || dup2(verso[1], STDOUT_FILENO) < 0 ||
        signal(SIGPIPE, sigpipe) == SIG_ERR) {
        _exit(127);
    }
    close(verso[0]);
    close(verso[1]);
}

class UscitaGuastaNelProcesso : public testing::Test {
protected:
    void SetUp() override { cartella.scrivi("vocab_IT.diz", "casa\n"); }

    static void controlla_stato_uno(const esito& e)
    {
        EXPECT_FALSE(e.appeso) << "il programma aspettava ancora l'ingresso";
        EXPECT_EQ(e.stato, 1);
        EXPECT_EQ(e.errori, "");
    }

    cartella_temporanea cartella;
};

TEST_F(UscitaGuastaNelProcesso, DispositivoPieno)
{
    controlla_stato_uno(avvia_con_uscita(cartella, "", [] {
        const int pieno = open("/dev/full", O_WRONLY);
        if (pieno < 0 || dup2(pieno, STDOUT_FILENO) < 0) {
            _exit(127);
        }
    }));
}

TEST_F(UscitaGuastaNelProcesso, DescrittoreChiuso)
{
    controlla_stato_uno(avvia_con_uscita(cartella, "", [] { close(STDOUT_FILENO); }));
}

TEST_F(UscitaGuastaNelProcesso, DescrittoreAppenaInLettura)
{
    const std::string percorso = (cartella.percorso() / "sola_lettura").string();
    cartella.scrivi("sola_lettura", "");
    controlla_stato_uno(avvia_con_uscita(cartella, "", [percorso] {
        const int solo_lettura = open(percorso.c_str(), O_RDONLY);
        if (solo_lettura < 0 || dup2(solo_lettura, STDOUT_FILENO) < 0) {
            _exit(127);
        }
    }));
}

// Una pipe senza lettore: con SIGPIPE ignorato la scrittura fallisce con EPIPE.
TEST_F(UscitaGuastaNelProcesso, PipeSenzaLettoreConSigpipeIgnorato)
{
    controlla_stato_uno(avvia_con_uscita(cartella, "", [] { pipe_senza_lettore(SIG_IGN); }));
}

// Con SIGPIPE al suo posto il processo finisce per quel segnale, come ogni filtro.
TEST_F(UscitaGuastaNelProcesso, PipeSenzaLettoreFinisceConSigpipe)
{
    const esito e = avvia_con_uscita(cartella, "", [] { pipe_senza_lettore(SIG_DFL); });
    EXPECT_FALSE(e.appeso);
    EXPECT_EQ(e.segnale, SIGPIPE);
    EXPECT_EQ(e.errori, "");
}

// Un errore di scrittura che capita una volta sola, nel mezzo di una riga di piu' di 4 KiB (la
// riga della parola): il gioco finisce con stato 1, e quello che ha scritto e' l'inizio della
// trascrizione normale, senza buchi (dopo il guasto non si scrive piu' niente).
TEST_F(UscitaGuastaNelProcesso, UnErroreSoloNelMezzoDiUnaRigaLunga)
{
    const std::string parola(6000, 'a');
    cartella.scrivi("vocab_IT.diz", parola + "\n");
    const std::string uscita = (cartella.percorso() / "uscita").string();
    for (int prova = 0; prova < 5; ++prova) {
        const esecuzione normale = avvia(cartella.percorso(), "b c n");
        const std::size_t riga = normale.uscita.find(std::string(parola.size(), '_'));
        ASSERT_NE(riga, std::string::npos);
        // Oltre il primo blocco di 4 KiB della riga, prima della sua fine.
        const std::size_t guasto = riga + 5000;
        const std::string soglia = std::to_string(guasto);
        // Con AddressSanitizer la libreria precaricata viene prima del suo runtime: va detto.
        const char* opzioni = std::getenv("ASAN_OPTIONS");
        const std::string asan =
            std::string(opzioni != nullptr ? opzioni : "") + ":verify_asan_link_order=0";
        const esito e = avvia_con_uscita(cartella, "b c", [&] {
            const int out = open(uscita.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || dup2(out, STDOUT_FILENO) < 0 ||
                setenv("LD_PRELOAD", SCRITTURA_GUASTA, 1) != 0 ||
                setenv("IMPICCATO_GUASTO_AL_BYTE", soglia.c_str(), 1) != 0 ||
                setenv("ASAN_OPTIONS", asan.c_str(), 1) != 0) {
                _exit(127);
            }
        });
        const std::string scritto = leggi_file(uscita);
        if (normale.uscita.compare(0, riga, scritto, 0, riga) != 0) {
            continue;  // un altro secondo, un'altra riga d'avvio
        }
        controlla_stato_uno(e);
        EXPECT_GT(scritto.size(), riga) << "il guasto doveva cadere nella riga lunga";
        EXPECT_LE(scritto.size(), guasto);
        EXPECT_EQ(scritto, normale.uscita.substr(0, scritto.size())) << "un buco nell'uscita";
        return;
    }
    FAIL() << "l'uscita non e' mai cominciata come quella normale";
}

struct uscita_lenta {
    std::string letto;
    int stato = -1;
    double secondi_di_processore = -1;  // del figlio, utente e sistema
};

// Avvia il programma con l'ingresso dato (un file) e lo standard output su una pipe non
// bloccante (O_NONBLOCK, come un terminale condiviso lasciato cosi' da un altro programma),
// che si comincia a leggere solo dopo `ritardo`.
uscita_lenta avvia_con_lettore_lento(const cartella_temporanea& cartella,
                                     const std::string& ingresso, std::chrono::milliseconds ritardo)
{
    uscita_lenta u;
    const std::string file_ingresso = (cartella.percorso() / ".ingresso").string();
    std::ofstream(file_ingresso, std::ios::binary) << ingresso;
    std::array<int, 2> tubo{};
    if (pipe(tubo.data()) != 0 || fcntl(tubo[1], F_SETFL, O_NONBLOCK) != 0) {
        return u;
    }
    const int in = open(file_ingresso.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return u;
    }
    const pid_t figlio =
        avvia_con_descrittori(cartella.percorso(), in, tubo[1], -1, {tubo[0], tubo[1]});
    close(in);
    close(tubo[1]);
    std::this_thread::sleep_for(ritardo);
    std::array<char, 65536> blocco{};
    ssize_t letti = 0;
    while ((letti = read(tubo[0], blocco.data(), blocco.size())) > 0) {
        u.letto.append(blocco.data(), static_cast<std::size_t>(letti));
    }
    close(tubo[0]);
    int stato = 0;
    rusage uso{};
    if (wait4(figlio, &stato, 0, &uso) == figlio && WIFEXITED(stato)) {
        u.stato = WEXITSTATUS(stato);
    }
    const auto secondi = [](timeval t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    u.secondi_di_processore = secondi(uso.ru_utime) + secondi(uso.ru_stime);
    return u;
}

// Un lettore che arriva 2 s dopo, quando la pipe e' piena da un pezzo: il programma aspetta
// che si possa scrivere, e alla fine ha scritto tutto, una volta sola, con lo stato di sempre.
// Aspettare non deve far girare a vuoto il processore.
TEST(UscitaNonBloccante, AspettaIlLettoreLentoSenzaPerdereNiente)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", "casa\n");
    std::string elenchi = "c ";
    for (int i = 0; i < 1500; ++i) {
        elenchi += "|\n";
    }
    for (const std::string& ingresso : {elenchi, elenchi + "a s n\n"}) {
        const esecuzione normale = avvia(cartella.percorso(), ingresso);
        ASSERT_GT(normale.uscita.size(), std::size_t{100000}) << "la pipe (64 KiB) deve riempirsi";
        const uscita_lenta lenta = avvia_con_lettore_lento(cartella, ingresso, 2s);
        EXPECT_EQ(lenta.stato, normale.stato);
        EXPECT_TRUE(dalla_partita(lenta.letto) == dalla_partita(normale.uscita))
            << "scritti " << lenta.letto.size() << " byte invece di " << normale.uscita.size();
        EXPECT_LT(lenta.secondi_di_processore, 0.25);
    }
}

class UltimaScrittura : public UscitaGuastaNelProcesso,
                        public testing::WithParamInterface<const char*> {};

// L'ingresso finisce e l'ultimo a capo non trova posto (il file d'uscita ha spazio per tutto
// tranne l'ultimo byte): anche questo guasto, l'ultimo, si dice con lo stato 1.
TEST_P(UltimaScrittura, SenzaPostoPerLUltimoByteFinisceConStatoUno)
{
    const std::string uscita = (cartella.percorso() / "uscita").string();
    for (int prova = 0; prova < 5; ++prova) {
        const esecuzione normale = avvia(cartella.percorso(), GetParam());
        ASSERT_EQ(normale.stato, 0);
        const std::size_t tutto_meno_uno = normale.uscita.size() - 1;
        const esito e = avvia_con_uscita(
            cartella, GetParam(), file_limitato(uscita, static_cast<rlim_t>(tutto_meno_uno)), true);
        if (leggi_file(uscita) != normale.uscita.substr(0, tutto_meno_uno)) {
            continue;  // un altro secondo, un'altra riga d'avvio
        }
        controlla_stato_uno(e);
        return;
    }
    FAIL() << "l'uscita troncata non e' mai stata un pezzo di quella normale";
}

INSTANTIATE_TEST_SUITE_P(FineDellIngresso, UltimaScrittura, testing::Values("c a", "c a s"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "a_meta_partita"
                                                                : "alla_domanda_ancora");
                         });

struct punto_di_guasto {
    const char* nome;
    std::string ingresso;  // quanto basta per arrivare al punto, poi l'ingresso resta aperto
    std::string segno;     // il guasto cade nel mezzo della prima riga che comincia cosi'
    int dopo;              // quante righe cosi' saltare prima
};

void PrintTo(const punto_di_guasto& valore, std::ostream* os)
{
    *os << valore.nome;
}

class FileSenzaPosto : public UscitaGuastaNelProcesso,
                       public testing::WithParamInterface<punto_di_guasto> {};

// Il file d'uscita non puo' crescere oltre un punto del dialogo; il punto si calcola sulla
// trascrizione di una partita normale dello stesso secondo (la riga d'avvio cambia lunghezza
// da un secondo all'altro: se cambia, si riprova).
TEST_P(FileSenzaPosto, FinisceConStatoUnoSenzaAspettare)
{
    const std::string uscita = (cartella.percorso() / "uscita").string();
    for (int prova = 0; prova < 5; ++prova) {
        const esecuzione normale = avvia(cartella.percorso(), GetParam().ingresso + " n");
        std::size_t punto = normale.uscita.find(GetParam().segno);
        for (int i = 0; i < GetParam().dopo; ++i) {
            punto = normale.uscita.find(GetParam().segno, punto + 1);
        }
        ASSERT_NE(punto, std::string::npos);
        punto += 3;
        const esito e = avvia_con_uscita(cartella, GetParam().ingresso,
                                         file_limitato(uscita, static_cast<rlim_t>(punto)));
        const std::string scritto = leggi_file(uscita);
        if (scritto != normale.uscita.substr(0, punto)) {
            continue;  // un altro secondo, un'altra riga d'avvio
        }
        controlla_stato_uno(e);
        return;
    }
    FAIL() << "l'uscita troncata non e' mai stata un pezzo di quella normale";
}

INSTANTIATE_TEST_SUITE_P(Punti, FileSenzaPosto,
                         testing::Values(punto_di_guasto{"riga_d_avvio", "", "  ", 0},
                                         punto_di_guasto{"durante_un_turno", "c", "|     ", 9},
                                         punto_di_guasto{"alla_domanda_ancora", "c a s", "Ancora?",
                                                         0},
                                         punto_di_guasto{"all_inizio_della_seconda_partita",
                                                         "c a s s", "La parola e'", 4}),
                         [](const testing::TestParamInfo<punto_di_guasto>& info) {
                             return std::string(info.param.nome);
                         });

}  // namespace
