// Il generatore, la riga d'avvio e la parola estratta per un dato secondo, con un orologio
// finto; poi il programma vero con l'orologio vero.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cartella_temporanea.h"
#include "dizionario_numerato.h"
#include "impiccato.h"
#include "processo.h"
#include "uscita_catturata.h"

namespace {

// L'orologio finto: restituisce `secondi_finti` e poi avanza di `passo` a ogni lettura.
std::time_t secondi_finti = 0;
std::time_t passo = 0;
std::time_t orologio_finto()
{
    const std::time_t adesso = secondi_finti;
    secondi_finti += passo;
    return adesso;
}

// Il primo numero di parola che un secondo estrae, calcolato senza passare dal gioco.
int primo_numero(std::time_t secondi)
{
    return static_cast<int>(std::mt19937(static_cast<std::uint32_t>(secondi))() % 60448) + 1;
}

// Le parole svelate alla fine delle partite.
std::vector<std::string> parole_svelate(const std::string& uscita)
{
    static const std::regex svelata("La parola era: ([a-z]*)\n");
    std::vector<std::string> parole;
    for (std::sregex_iterator i(uscita.begin(), uscita.end(), svelata), fine; i != fine; ++i) {
        parole.push_back((*i)[1]);
    }
    return parole;
}

TEST(GeneratorePer, DaLaSequenzaCheLoStandardFissa)
{
    // Il valore numero 10000 di mt19937 con il seme predefinito e' scritto nello standard C++.
    std::mt19937 generatore = generatore_per(5489);
    generatore.discard(9999);
    EXPECT_EQ(generatore(), 4123659995U);
}

TEST(GeneratorePer, UsaIlSecondoComeSeme)
{
    // Un seme che non e' quello predefinito: il valore viene da un'altra implementazione di
    // MT19937, scritta in Python.
    std::mt19937 generatore = generatore_per(2026);
    generatore.discard(9999);
    EXPECT_EQ(generatore(), 3291555346U);
}

struct riga_d_avvio {
    std::time_t secondi;
    std::array<int, 20> numeri;
};

void PrintTo(const riga_d_avvio& valore, std::ostream* os)
{
    *os << "secondo " << valore.secondi;
}

class RigaDAvvio : public testing::TestWithParam<riga_d_avvio> {};

// I numeri attesi vengono da un'altra implementazione di MT19937, non da questo programma.
TEST_P(RigaDAvvio, DelSecondoEDellaParola)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", dizionario_numerato());
    dentro_cartella dentro(cartella.percorso());
    secondi_finti = GetParam().secondi;
    passo = 0;
    uscita_catturata cattura("0 1 2 3 4 5 6 7 n");
    ASSERT_EQ(gioca(orologio_finto), 0);

    std::ostringstream riga;
    for (const int numero : GetParam().numeri) {
        riga << numero << "  ";
    }
    const std::string uscita = cattura.testo();
    EXPECT_EQ(uscita.substr(0, riga.str().size()), riga.str());
    EXPECT_EQ(parole_svelate(uscita),
              std::vector<std::string>{parola_numero(GetParam().numeri[0])});
}

INSTANTIATE_TEST_SUITE_P(
    Secondi, RigaDAvvio,
    testing::Values(
        riga_d_avvio{0, {26733, 57584, 49814, 60033, 42468, 59196, 11108, 9352,  38250, 37044,
                         14486, 11539, 33989, 30680, 29703, 35385, 25497, 51213, 23483, 11362}},
        riga_d_avvio{1, {21606, 14444, 41485, 18889, 7680,  32170, 25004, 5510,  20464, 39681,
                         52369, 57954, 12685, 56616, 52718, 58813, 13735, 10266, 9011,  18581}},
        riga_d_avvio{1'765'000'000,
                     {41008, 36097, 864,  29023, 6698,  34613, 4147,  4381,  16916, 51137,
                      35126, 18898, 8862, 48565, 20043, 20034, 20758, 40056, 27205, 13469}},
        riga_d_avvio{4'294'967'295,
                     {59044, 54787, 52429, 38600, 45045, 19393, 1335, 55771, 39578, 42177,
                      35808, 46812, 27315, 46956, 57708, 50635, 9596, 16398, 13239, 21592}}),
    [](const testing::TestParamInfo<riga_d_avvio>& info) {
        return "secondo_" + std::to_string(info.param.secondi);
    });

TEST(Estrazione, OgniPartitaRisemmaConIlSecondoDelSuoInizio)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", dizionario_numerato());
    dentro_cartella dentro(cartella.percorso());
    secondi_finti = 1000;
    passo = 1;  // l'avvio legge 1000, la prima partita 1001, la seconda 1002
    uscita_catturata cattura("0 1 2 3 4 5 6 7 s 0 1 2 3 4 5 6 7 n");
    ASSERT_EQ(gioca(orologio_finto), 0);
    EXPECT_EQ(parole_svelate(cattura.testo()),
              (std::vector<std::string>{parola_numero(primo_numero(1001)),
                                        parola_numero(primo_numero(1002))}));
    const std::string primo = std::to_string(primo_numero(1000)) + "  ";
    EXPECT_EQ(cattura.testo().substr(0, primo.size()), primo);
}

// Il programma vero: se l'avvio e l'estrazione cadono nello stesso secondo, la parola giocata
// e' quella del primo numero della riga d'avvio.
TEST(Estrazione, IlProgrammaGiocaLaParolaDelPrimoNumeroDellaRiga)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", dizionario_numerato());
    for (int prova = 0; prova < 5; ++prova) {
        const std::time_t prima = std::time(nullptr);
        const esecuzione e = avvia(cartella.percorso(), "0 1 2 3 4 5 6 7 n");
        if (std::time(nullptr) != prima) {
            continue;  // a cavallo di due secondi: si riprova
        }
        ASSERT_EQ(e.stato, 0);
        ASSERT_EQ(e.errori, "");
        std::istringstream riga(e.uscita);
        int primo = 0;
        ASSERT_TRUE(riga >> primo);
        EXPECT_EQ(primo, primo_numero(prima));
        EXPECT_EQ(parole_svelate(e.uscita), std::vector<std::string>{parola_numero(primo)});
        return;
    }
    GTEST_SKIP() << "ogni prova e' finita a cavallo di due secondi";
}

// Una lista di `GetParam()` parole numerate, letta come quella di un giocatore (-d) o come il
// dizionario distribuito, per una serie di secondi.
class EstrazioneDaUnaLista : public testing::TestWithParam<int> {
protected:
    void SetUp() override { cartella.scrivi("lista.txt", dizionario_numerato(GetParam())); }
    void TearDown() override
    {
        percorso = percorso_distribuito;
        parole_del_giocatore = false;
    }
    // Estrae per ogni secondo da 0 a `secondi` - 1 e controlla numero e parola con `atteso`;
    // restituisce i numeri usciti, senza ripetizioni.
    template <class Atteso> std::set<int> estrai_per(std::time_t secondi, Atteso atteso)
    {
        const dentro_cartella dentro(cartella.percorso());
        const uscita_catturata cattura;
        std::set<int> usciti;
        for (std::time_t s = 0; s < secondi; ++s) {
            std::string parola;
            int num_parola = 0;
            EXPECT_TRUE(estrai_parola(parola, num_parola, s));
            const auto [numero, numero_della_parola] = atteso(s);
            EXPECT_EQ(num_parola, numero) << "secondo " << s;
            EXPECT_EQ(parola, parola_numero(numero_della_parola)) << "secondo " << s;
            usciti.insert(num_parola);
        }
        EXPECT_EQ(cattura.testo(), "");
        return usciti;
    }
    cartella_temporanea cartella;
};

// Le parole del giocatore: il primo valore del generatore modulo il loro numero, piu' uno;
// in 300 secondi esce ogni parola di una lista piccola, e oltre la 60448 di una grande.
TEST_P(EstrazioneDaUnaLista, DelGiocatoreRaggiungeOgniParola)
{
    percorso = "lista.txt";
    parole_del_giocatore = true;
    const int quante = GetParam();
    const std::set<int> usciti = estrai_per(300, [quante](std::time_t s) {
        const auto numero =
            static_cast<int>(std::mt19937(static_cast<std::uint32_t>(s))() % quante) + 1;
        return std::pair{numero, numero};
    });
    if (quante <= 20) {
        EXPECT_EQ(usciti.size(), static_cast<std::size_t>(quante));
    }
    EXPECT_EQ(*usciti.rbegin() > parole_estraibili, quante > parole_estraibili);
}

// Lo stesso file al posto del dizionario distribuito: da 1 a 60448 come sempre, e l'ultima
// parola per i numeri oltre la fine.
TEST_P(EstrazioneDaUnaLista, DistribuitaComePrima)
{
    percorso = "lista.txt";
    const int quante = GetParam();
    estrai_per(100, [quante](std::time_t s) {
        const int numero = primo_numero(s);
        return std::pair{numero, std::min(numero, quante)};
    });
}

INSTANTIATE_TEST_SUITE_P(Parole, EstrazioneDaUnaLista,
                         testing::Values(1, 3, 20, 60447, 60448, 70000),
                         [](const testing::TestParamInfo<int>& info) {
                             return "di_" + std::to_string(info.param);
                         });

}  // namespace
