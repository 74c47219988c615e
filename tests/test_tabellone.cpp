// La riga della parola mascherata e la forca.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

#include "impiccato.h"
#include "uscita_catturata.h"

namespace {

std::string righe(const std::array<const char*, 6>& variabili)
{
    std::string testo;
    for (const char* riga : variabili) {
        testo += riga;
        testo += '\n';
    }
    return testo + "|_____\n\n";
}

struct stadio {
    int tentativi;
    std::string disegno;
};

void PrintTo(const stadio& valore, std::ostream* os)
{
    *os << "stadio " << valore.tentativi;
}

class DisegnaOminoStadi : public testing::TestWithParam<stadio> {};

TEST_P(DisegnaOminoStadi, DisegnaSetteRigheEUnaRigaVuota)
{
    uscita_catturata cattura;
    disegna_omino(GetParam().tentativi);
    EXPECT_EQ(cattura.testo(), GetParam().disegno);
}

INSTANTIATE_TEST_SUITE_P(
    DaZeroAOtto, DisegnaOminoStadi,
    testing::Values(
        stadio{0, righe({"      ", "|     ", "|     ", "|      ", "|     ", "|      "})},
        stadio{1, righe({"      ", "|/    ", "|     ", "|      ", "|     ", "|      "})},
        stadio{2, righe({"______", "|/    ", "|     ", "|      ", "|     ", "|      "})},
        stadio{3, righe({"______", "|/   |", "|     ", "|      ", "|     ", "|      "})},
        stadio{4, righe({"______", "|/   |", "|    O", "|      ", "|     ", "|      "})},
        stadio{5, righe({"______", "|/   |", "|    O", "|    | ", "|     ", "|      "})},
        stadio{6, righe({"______", "|/   |", "|    O", "|   /|\\", "|     ", "|      "})},
        stadio{7, righe({"______", "|/   |", "|    O", "|   /|\\", "|    |", "|      "})},
        stadio{8, righe({"______", "|/   |", "|    O", "|   /|\\", "|    |", "|   / \\"})}),
    [](const testing::TestParamInfo<stadio>& info) {
        return "stadio_" + std::to_string(info.param.tentativi);
    });

class DisegnaOminoFuoriScala : public testing::TestWithParam<int> {};

// Il segno scritto dopo dimostra che il flusso e' ancora sano: un disegno letto fuori dalla
// tabella potrebbe non scrivere niente, ma guastando std::cout con un puntatore nullo.
TEST_P(DisegnaOminoFuoriScala, NonScriveNiente)
{
    uscita_catturata cattura;
    disegna_omino(GetParam());
    std::cout << "segno";
    EXPECT_EQ(cattura.testo(), "segno");
}

std::string nome_dello_stadio(const testing::TestParamInfo<int>& info)
{
    const std::array<const char*, 4> nomi = {"meno_uno", "nove", "int_min", "int_max"};
    return nomi.at(info.index);
}

INSTANTIATE_TEST_SUITE_P(Estremi, DisegnaOminoFuoriScala, testing::Values(-1, 9, INT_MIN, INT_MAX),
                         nome_dello_stadio);

struct mossa {
    const char* nome;
    std::string parola;
    std::string accettate;  // lettere accettate finora, l'ultima e' quella appena inserita
    int lunghezza;
    std::string riga;
    int esatte;
    bool presente;
};

void PrintTo(const mossa& valore, std::ostream* os)
{
    *os << valore.nome;
}

class StampaLettere : public testing::TestWithParam<mossa> {};

TEST_P(StampaLettere, RigaEsatteEPresenza)
{
    const mossa& m = GetParam();
    std::string lettere(26, '\0');
    if (m.accettate.size() > lettere.size()) {
        lettere.resize(m.accettate.size(), '\0');
    }
    lettere.replace(0, m.accettate.size(), m.accettate);
    const char lettera_ins = m.accettate.empty() ? '\0' : m.accettate.back();

    uscita_catturata cattura;
    int esatte = 0;
    const bool presente = stampa_lettere(lettere, m.parola, lettera_ins, m.lunghezza, esatte);

    EXPECT_EQ(cattura.testo(), m.riga + "\n");
    EXPECT_EQ(esatte, m.esatte);
    EXPECT_EQ(presente, m.presente);
}

const std::string alfabeto_e_zero = "abcdefghijklmnopqrstuvwxyz0";

INSTANTIATE_TEST_SUITE_P(
    Mosse, StampaLettere,
    testing::Values(mossa{"lettera_doppia_conta_due_posizioni", "casa", "a", 4, "_a_a", 2, true},
                    mossa{"seconda_lettera", "casa", "as", 4, "_asa", 3, true},
                    mossa{"parola_completa", "casa", "asc", 4, "casa", 4, true},
                    mossa{"errore_dopo_indovinate", "casa", "asx", 4, "_asa", 3, false},
                    mossa{"maiuscola_non_vale_minuscola", "casa", "A", 4, "____", 0, false},
                    mossa{"nessuna_lettera", "casa", "", 4, "____", 0, false},
                    mossa{"byte_alti", "caff\xc3\xa8", "\xc3", 6, "____\xc3_", 1, true},
                    mossa{"solo_le_prime_lunghezza_posizioni", "casa", "s", 2, "__", 0, false},
                    mossa{"lunghezza_negativa_riga_vuota", "casa", "c", -3, "", 0, false},
                    mossa{"record_cresciuto_oltre_26_posti", "z0", alfabeto_e_zero, 2, "z0", 2,
                          true}),
    [](const testing::TestParamInfo<mossa>& info) { return std::string(info.param.nome); });

TEST(StampaLettereContatore, AggiungeAlValoreRicevuto)
{
    uscita_catturata cattura;
    std::string lettere(26, '\0');
    lettere[0] = 'a';
    int esatte = 5;
    stampa_lettere(lettere, "casa", 'a', 4, esatte);
    EXPECT_EQ(esatte, 7);
}

}  // namespace
