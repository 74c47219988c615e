// La riga di comando: --help, --version, gli argomenti sbagliati e il dizionario scelto con -d,
// nello stesso processo e con il programma vero.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cartella_temporanea.h"
#include "impiccato.h"
#include "processo.h"
#include "uscita_catturata.h"

namespace {

struct caso_di_comando {
    std::string nome;
    std::vector<std::string> argomenti;
    std::string uscita;  // intera, o il suo inizio se finisce con "...": sullo standard error
                         // per gli argomenti sbagliati (stato 2), se no sullo standard output
    int stato;
};

void PrintTo(const caso_di_comando& valore, std::ostream* os)
{
    *os << valore.nome;
}

// Vero se `uscita` e' quella attesa, o comincia come dice `attesa` che finisce con "...".
testing::AssertionResult come_attesa(const std::string& uscita, const std::string& attesa)
{
    const bool inizio = attesa.ends_with("...");
    const std::string confronto = inizio ? attesa.substr(0, attesa.size() - 3) : attesa;
    if (inizio ? uscita.starts_with(confronto) : uscita == confronto) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "scritto:\n" << uscita << "\natteso:\n" << attesa;
}

class Comando : public testing::TestWithParam<caso_di_comando> {
protected:
    void SetUp() override { cartella.scrivi("vocab_IT.diz", "casa\n"); }
    void TearDown() override
    {
        percorso = percorso_distribuito;
        parole_del_giocatore = false;
    }
    cartella_temporanea cartella;
};

const std::string aiuto_per = " (impiccato --help elenca le opzioni)\n";

// Nessuna partita comincia: senza dizionario non ci sarebbe niente da scrivere dopo.
TEST_P(Comando, RispondeSenzaGiocare)
{
    const esecuzione e = avvia(cartella.percorso(), "c a s\n", GetParam().argomenti);
    const bool sbagliati = GetParam().stato == 2;
    EXPECT_TRUE(come_attesa(sbagliati ? e.errori : e.uscita, GetParam().uscita));
    EXPECT_EQ(sbagliati ? e.uscita : e.errori, "");
    EXPECT_EQ(e.stato, GetParam().stato);
}

TEST_P(Comando, NelloStessoProcessoRispondeAlloStessoModo)
{
    const dentro_cartella dentro(cartella.percorso());
    const uscita_catturata cattura("c a s\n");
    std::ostringstream errori;
    std::streambuf* const vecchi_errori = std::cerr.rdbuf(errori.rdbuf());
    std::vector<const char*> argomenti;
    for (const std::string& a : GetParam().argomenti) {
        argomenti.push_back(a.c_str());
    }
    const int stato = esegui_comando(argomenti);
    std::cerr.rdbuf(vecchi_errori);
    EXPECT_EQ(stato, GetParam().stato);
    const bool sbagliati = GetParam().stato == 2;
    EXPECT_TRUE(come_attesa(sbagliati ? errori.str() : cattura.testo(), GetParam().uscita));
    EXPECT_EQ(sbagliati ? cattura.testo() : errori.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Argomenti, Comando,
    testing::Values(
        caso_di_comando{"aiuto", {"--help"}, "Uso: impiccato [-a] [-d FILE]\n...", 0},
        caso_di_comando{"aiuto_dopo_d", {"-d", "parole.txt", "--help"}, "Uso: impiccato...", 0},
        caso_di_comando{"versione", {"--version"}, "impiccato " IMPICCATO_VERSIONE "\n", 0},
        caso_di_comando{
            "opzione_sconosciuta", {"-x"}, "impiccato: opzione sconosciuta \"-x\"" + aiuto_per, 2},
        caso_di_comando{"opzione_lunga_sconosciuta",
                        {"--dizionari=a"},
                        "impiccato: opzione sconosciuta \"--dizionari=a\"" + aiuto_per,
                        2},
        caso_di_comando{
            "d_senza_file", {"-d"}, "impiccato: manca il file dopo \"-d\"" + aiuto_per, 2},
        caso_di_comando{"dizionario_senza_file",
                        {"--dizionario"},
                        "impiccato: manca il file dopo \"--dizionario\"" + aiuto_per,
                        2},
        caso_di_comando{"nome_vuoto",
                        {"--dizionario="},
                        "impiccato: il nome del file e' vuoto in \"--dizionario=\"" + aiuto_per,
                        2},
        caso_di_comando{"argomento_in_piu",
                        {"parole.txt"},
                        "impiccato: argomento in piu' \"parole.txt\"" + aiuto_per,
                        2},
        caso_di_comando{"argomento_dopo_il_file",
                        {"-d", "a.txt", "b.txt"},
                        "impiccato: argomento in piu' \"b.txt\"" + aiuto_per,
                        2},
        caso_di_comando{"trattino_solo_e_un_argomento",
                        {"-"},
                        "impiccato: argomento in piu' \"-\"" + aiuto_per,
                        2},
        caso_di_comando{"dopo_il_doppio_trattino_niente_e_un_opzione",
                        {"--", "--help"},
                        "impiccato: argomento in piu' \"--help\"" + aiuto_per,
                        2},
        caso_di_comando{"secondo_doppio_trattino",
                        {"--", "--"},
                        "impiccato: argomento in piu' \"--\"" + aiuto_per,
                        2},
        caso_di_comando{"errore_prima_dell_aiuto",
                        {"-x", "--help"},
                        "impiccato: opzione sconosciuta \"-x\"" + aiuto_per,
                        2}),
    [](const testing::TestParamInfo<caso_di_comando>& info) { return info.param.nome; });

// "--" chiude le opzioni: da solo il gioco parte come senza argomenti; dopo -d e' il nome del file.
TEST(DoppioTrattino, ChiudeLeOpzioniOppureEIlNomeDelFile)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", "casa\n");
    const esecuzione solo = avvia(cartella.percorso(), "c a s\n", {"--"});
    EXPECT_EQ(dalla_partita(solo.uscita).substr(0, 26), "La parola e' di 4 lettere\n");
    EXPECT_EQ(solo.stato, 0);
    EXPECT_EQ(solo.errori, "");
    const esecuzione file = avvia(cartella.percorso(), "c\n", {"-d", "--"});
    EXPECT_NE(file.uscita.find("File dizionario -- non presente!!!"), std::string::npos);
    EXPECT_EQ(file.stato, 1);
}

// L'aiuto dice le opzioni, da dove vengono le parole senza -d e dov'e' il manuale.
TEST(Aiuto, NominaOpzioniDizionarioEManuale)
{
    const uscita_catturata cattura;
    const std::array<const char*, 1> argomenti{"--help"};
    ASSERT_EQ(esegui_comando(argomenti), 0);
    for (const char* atteso : {"-d, --dizionario FILE", "-a, --accenti", "--help", "--version",
                               "./vocab_IT.diz", "man 6 impiccato"}) {
        EXPECT_NE(cattura.testo().find(atteso), std::string::npos) << atteso;
    }
}

// Una parola di piu' di un mebibyte nel file scelto: il messaggio nomina quel file.
TEST(DizionarioScelto, ConUnaParolaTroppoLungaLoDiceConIlSuoNome)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", "casa\n");
    cartella.scrivi("lunga.txt", "gatto\n" + std::string(parola_massima + 1, 'a') + "\n");
    const esecuzione e = avvia(cartella.percorso(), "c\n", {"--dizionario", "lunga.txt"});
    EXPECT_TRUE(e.uscita.ends_with("  File dizionario lunga.txt contiene una parola troppo "
                                   "lunga!!!\nPremere un tasto per continuare . . . \n"))
        << e.uscita;
    EXPECT_EQ(e.stato, 1);
    EXPECT_EQ(e.errori, "");
}

// Il file si rilegge a ogni partita: cambiato fra una e l'altra, vale il nuovo contenuto.
TEST(DizionarioScelto, SiRileggeAOgniPartita)
{
    cartella_temporanea cartella;
    cartella.scrivi("parole.txt", "uno\n");
    const dentro_cartella dentro(cartella.percorso());
    // L'orologio scrive il file nuovo alla terza lettura: dopo l'avvio e la prima estrazione.
    static int letture = 0;
    letture = 0;
    const orologio cambia = [] {
        if (++letture == 3) {
            std::ofstream("parole.txt") << "due\n";
        }
        return std::time_t{0};
    };
    const uscita_catturata cattura("u n o s d u e n\n");
    const std::array<const char*, 1> argomenti{"-dparole.txt"};
    EXPECT_EQ(esegui_comando(argomenti, cambia), 0);
    EXPECT_NE(cattura.testo().find("La parola era: uno\n"), std::string::npos);
    EXPECT_NE(cattura.testo().find("La parola era: due\n"), std::string::npos);
    percorso = percorso_distribuito;
    parole_del_giocatore = false;
}

// Con -d una lista di tre parole, a secondi che avanzano: escono tutte e tre, ognuna al numero
// del generatore ridotto a tre.
TEST(DizionarioScelto, OgniParolaDellaListaEsce)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", "casa\n");
    cartella.scrivi("tre.txt", "aaaa\naaab\naaac\n");
    const dentro_cartella dentro(cartella.percorso());
    static std::time_t secondo = 0;
    secondo = 0;
    std::string ingresso;
    std::vector<std::string> attese;
    // L'avvio legge il secondo 0, le partite 1, 2, ... 12.
    for (std::time_t s = 1; s <= 12; ++s) {
        const auto n = std::mt19937(static_cast<std::uint32_t>(s))() % 3;
        attese.push_back(std::string("aaa") + static_cast<char>('a' + n));
        // La partita si vince con "a" e, se c'e', l'ultima lettera.
        ingresso += n == 0 ? "a " : std::string("a ") + attese.back()[3] + ' ';
        ingresso += s < 12 ? "s " : "n";
    }
    const uscita_catturata cattura(ingresso);
    const std::array<const char*, 1> argomenti{"--dizionario=tre.txt"};
    EXPECT_EQ(esegui_comando(argomenti, [] { return secondo++; }), 0);
    std::vector<std::string> svelate;
    const std::string testo = cattura.testo();
    for (std::size_t p = testo.find("era: "); p != std::string::npos;
         p = testo.find("era: ", p + 1)) {
        svelate.push_back(testo.substr(p + 5, 4));
    }
    EXPECT_EQ(svelate, attese);
    EXPECT_EQ(std::set<std::string>(svelate.begin(), svelate.end()).size(), 3U);
    percorso = percorso_distribuito;
    parole_del_giocatore = false;
}

// Un file di parole senza fine: il gioco ne conta al piu' un milione e poi gioca, senza restare
// appeso a leggerlo (qui l'ingresso finisce subito: stato 0, o 1 se la parola estratta comincia
// con uno zero).
// Una pipe (come <(printf ...)) si legge una volta sola: il conto e la parola vengono dalla
// stessa lettura, e le due parole ci sono.
TEST(DizionarioScelto, UnaPipeDaTutteLeSueParole)
{
    cartella_temporanea cartella;
    std::array<int, 2> tubo{};
    ASSERT_EQ(pipe(tubo.data()), 0);
    const std::string parole = "alfa\nbeta\n";
    ASSERT_EQ(write(tubo[1], parole.data(), parole.size()), static_cast<ssize_t>(parole.size()));
    close(tubo[1]);
    const std::string nome = "/dev/fd/" + std::to_string(tubo[0]);
    const dentro_cartella dentro(cartella.percorso());
    const uscita_catturata cattura("a l f b e t\n");
    const std::array<const char*, 2> argomenti{"-d", nome.c_str()};
    EXPECT_EQ(esegui_comando(argomenti), 0);
    close(tubo[0]);
    const std::string uscita = cattura.testo();
    EXPECT_TRUE(uscita.find("La parola era: alfa\n") != std::string::npos ||
                uscita.find("La parola era: beta\n") != std::string::npos)
        << uscita;
}

// Una FIFO in cui chi scrive scrive una volta sola e chiude: il gioco la legge una volta e gioca
// (rileggerla aspetterebbe per sempre un altro scrittore: dopo 10 s la prova ne apre uno vuoto,
// cosi' un gioco che la rilegge fallisce invece di restare appeso).
TEST(DizionarioScelto, UnaFifoScrittaUnaVoltaSola)
{
    cartella_temporanea cartella;
    const std::filesystem::path fifo = cartella.percorso() / "parole";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> finito = false;
    std::thread scrittore([&fifo, &finito] {
        std::ofstream(fifo) << "gatto\n";
        for (int i = 0; i < 200 && !finito; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Senza lettore (il gioco e' finito) l'apertura non bloccante non riesce e basta.
        const int d = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (d >= 0) {
            close(d);
        }
    });
    const esecuzione e = avvia(cartella.percorso(), "g a t o\n", {"-d", "parole"});
    finito = true;
    scrittore.join();
    EXPECT_NE(e.uscita.find("La parola era: gatto\n"), std::string::npos) << e.uscita;
    EXPECT_EQ(e.stato, 0);
    EXPECT_LT(e.secondi, 10);
}

TEST(DizionarioScelto, UnFileSenzaFineNonFermaIlGioco)
{
    cartella_temporanea cartella;
    const esecuzione e = avvia(cartella.percorso(), "", {"-d", "/dev/urandom"});
    EXPECT_TRUE(e.stato == 0 || e.stato == 1) << e.stato;
    EXPECT_LT(e.secondi, 60);
    EXPECT_EQ(e.errori, "");
}

}  // namespace
