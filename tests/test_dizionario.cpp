// La lettura del dizionario e l'estrazione della parola.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "cartella_temporanea.h"
#include "parola_di_riferimento.h"
#include "impiccato.h"
#include "uscita_catturata.h"

namespace {

using namespace std::string_literals;

struct lettura {
    const char* nome;
    std::string contenuto;
    int num_parola;
    std::string attesa;
};

void PrintTo(const lettura& valore, std::ostream* os)
{
    *os << valore.nome;
}

class LeggiParola : public testing::TestWithParam<lettura> {};

TEST_P(LeggiParola, TrovaLaParolaDelNumero)
{
    std::istringstream ingresso(GetParam().contenuto);
    std::string parola = "prima";
    EXPECT_TRUE(leggi_parola(ingresso, GetParam().num_parola, parola));
    EXPECT_EQ(parola, GetParam().attesa);
}

const std::string dieci = "uno due tre quattro cinque sei sette otto nove dieci\n";
const std::string lunghissima(200000, 'x');
// Una parola a cavallo fra il primo e il secondo blocco di lettura (64 KiB).
const std::string a_cavallo = std::string(65530, ' ') + "cavallo fine";

INSTANTIATE_TEST_SUITE_P(
    Dizionari, LeggiParola,
    testing::Values(
        lettura{"prima_parola", dieci, 1, "uno"},
        lettura{"in_mezzo", dieci, 4, "quattro"},
        lettura{"ultima_parola", dieci, 10, "dieci"},
        lettura{"oltre_la_fine_da_l_ultima", dieci, 25, "dieci"},
        lettura{"numero_zero_da_la_prima", dieci, 0, "uno"},
        lettura{"bianchi_iniziali", "\n\n  \t uno\ndue\n", 1, "uno"},
        lettura{"fine_riga_crlf", "uno\r\ndue\r\ntre\r\n", 2, "due"},
        lettura{"ultima_crlf_oltre_la_fine", "uno\r\ndue\r\n", 9, "due"},
        lettura{"tutti_i_bianchi", "a\tb\vc\fd\re f\ng", 7, "g"},
        lettura{"senza_a_capo_finale", "uno due", 2, "due"},
        lettura{"oltre_29_byte_intera", "corta " + std::string(40, 'y') + " dopo", 2,
                std::string(40, 'y')},
        lettura{"byte_alti_e_zero", "caff\xc3\xa8 a\0b"s, 2, "a\0b"s},
        lettura{"piu_lunga_di_un_blocco", lunghissima + " fine", 1, lunghissima},
        lettura{"dopo_una_parola_lunghissima", lunghissima + " fine", 2, "fine"},
        lettura{"ultima_lunghissima_oltre_la_fine", "inizio " + lunghissima, 5, lunghissima},
        lettura{"a_cavallo_fra_due_blocchi", a_cavallo, 1, "cavallo"},
        lettura{"dopo_quella_a_cavallo", a_cavallo, 2, "fine"},
        lettura{"a_cavallo_oltre_la_fine", a_cavallo + " ", 7, "fine"}),
    [](const testing::TestParamInfo<lettura>& info) { return std::string(info.param.nome); });

class LeggiParolaSenzaParole : public testing::TestWithParam<std::string> {};

TEST_P(LeggiParolaSenzaParole, RestituisceFalseELasciaLaParola)
{
    std::istringstream ingresso(GetParam());
    std::string parola = "prima";
    EXPECT_FALSE(leggi_parola(ingresso, 1, parola));
    EXPECT_EQ(parola, "prima");
}

INSTANTIATE_TEST_SUITE_P(Vuoti, LeggiParolaSenzaParole,
                         testing::Values("", " \r\n\t\v\f", std::string(70000, '\n')));

// Dizionari casuali, con bianchi misti, parole lunghe e ogni byte da 1 a 255: la lettura
// deve dare sempre la stessa parola dell'operatore >>.
TEST(LeggiParolaConfronto, UgualeAllaLetturaDiRiferimento)
{
    std::mt19937 caso(12345);
    const std::string bianchi = " \t\n\v\f\r";
    for (int prova = 0; prova < 200; ++prova) {
        std::string contenuto;
        const int parole = std::uniform_int_distribution<int>(0, 40)(caso);
        for (int p = 0; p < parole; ++p) {
            const int spazi = std::uniform_int_distribution<int>(0, 3)(caso);
            for (int s = 0; s < spazi; ++s) {
                contenuto += bianchi[caso() % bianchi.size()];
            }
            // Qualche parola supera il blocco di lettura.
            const int lunghezza = caso() % 50 == 0 ? 70000 : static_cast<int>(caso() % 40) + 1;
            for (int c = 0; c < lunghezza; ++c) {
                char byte = 0;
                do {
                    byte = static_cast<char>(caso() % 255 + 1);
                } while (bianchi.find(byte) != std::string::npos);
                contenuto += byte;
            }
            contenuto += bianchi[caso() % bianchi.size()];
        }
        const int a_caso = std::uniform_int_distribution<int>(1, parole + 2)(caso);
        for (int num_parola : {1, 2, a_caso, parole, parole + 1, 60448}) {
            std::istringstream ingresso(contenuto);
            std::string parola;
            const bool trovata = leggi_parola(ingresso, num_parola, parola);
            ASSERT_EQ(trovata, parole > 0) << "prova " << prova;
            ASSERT_EQ(parola, parola_di_riferimento(contenuto, num_parola))
                << "prova " << prova << ", parola " << num_parola;
        }
    }
}

class EstraiParola : public testing::Test {
protected:
    cartella_temporanea cartella;
};

TEST_F(EstraiParola, UnaSolaParolaEUnNumeroNeiLimiti)
{
    cartella.scrivi("vocab_IT.diz", "\r\n  unica\r\n");
    dentro_cartella dentro(cartella.percorso());
    uscita_catturata cattura;
    std::string parola;
    int num_parola = 0;
    ASSERT_TRUE(estrai_parola(parola, num_parola));
    EXPECT_EQ(parola, "unica");
    EXPECT_GE(num_parola, 1);
    EXPECT_LE(num_parola, 60448);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(cattura.testo(), "");
}

struct dizionario_inservibile {
    const char* nome;
    void (*prepara)(const cartella_temporanea&);
    std::string messaggio;
};

void PrintTo(const dizionario_inservibile& valore, std::ostream* os)
{
    *os << valore.nome;
}

class EstraiParolaSenzaDizionario : public testing::TestWithParam<dizionario_inservibile> {};

TEST_P(EstraiParolaSenzaDizionario, LoDiceAspettaERestituisceFalse)
{
    cartella_temporanea cartella;
    GetParam().prepara(cartella);
    dentro_cartella dentro(cartella.percorso());
    uscita_catturata cattura;
    std::string parola = "prima";
    int num_parola = 0;
    EXPECT_FALSE(estrai_parola(parola, num_parola));
    EXPECT_EQ(cattura.testo(), "File dizionario ./vocab_IT.diz" + GetParam().messaggio +
                                   "\nPremere un tasto per continuare . . . \n");
    EXPECT_FALSE(file.is_open());
}

INSTANTIATE_TEST_SUITE_P(
    Casi, EstraiParolaSenzaDizionario,
    testing::Values(
        dizionario_inservibile{"mancante", [](const cartella_temporanea&) {},
                               " non presente!!!"},
        dizionario_inservibile{"vuoto",
                               [](const cartella_temporanea& c) { c.scrivi("vocab_IT.diz", ""); },
                               " non contiene parole!!!"},
        dizionario_inservibile{"una_cartella",
                               [](const cartella_temporanea& c) {
                                   std::filesystem::create_directory(c.percorso() /
                                                                     "vocab_IT.diz");
                               },
                               " non contiene parole!!!"}),
    [](const testing::TestParamInfo<dizionario_inservibile>& info) {
        return std::string(info.param.nome);
    });

TEST_F(EstraiParola, DopoUnDizionarioMancanteLeggeQuelloNuovo)
{
    dentro_cartella dentro(cartella.percorso());
    uscita_catturata cattura;
    std::string parola;
    int num_parola = 0;
    ASSERT_FALSE(estrai_parola(parola, num_parola));
    cartella.scrivi("vocab_IT.diz", "nuova\n");
    ASSERT_TRUE(estrai_parola(parola, num_parola));
    EXPECT_EQ(parola, "nuova");
}

}  // namespace
