// La riga della parola mascherata e la forca.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "impiccato.h"
#include "uscita_catturata.h"

namespace {

// Checks the exact text that disegna_omino and stampa_lettere write to std::cout, plus the count
// and the flag the second one yields. Each parameterised test installs an uscita_catturata first,
// makes the call, then compares the captured text with the literal row or drawing stored in its
// parameter. The gallows drawings are assembled by a helper that ends each of the six variable
// rows with a newline and adds the fixed base and a blank line. Comparisons are byte for byte, so
// trailing spaces in the tables matter.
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

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type; failures then show the stage number instead of a raw dump.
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

// Each stage keeps the strokes of the one before and adds to them: 0 is the bare pole, 3 hangs the
// rope, 4 the head, 6 completes the arms and 8 the legs. A changed stroke must therefore be
// carried through all later rows.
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

// Covers the values just outside the 0 to 8 range and the two ends of int, where index arithmetic
// could overflow.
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

// Names come from the position of the case, because GoogleTest accepts only letters, digits and
// underscores and "-1" would be refused.
std::string nome_dello_stadio(const testing::TestParamInfo<int>& info)
{
    const std::array<const char*, 4> nomi = {"meno_uno", "nove", "int_min", "int_max"};
    // The order must match the Values list below; with at(), a fifth value without a name throws
    // instead of reading past the array.
    return nomi.at(info.index);
}

INSTANTIATE_TEST_SUITE_P(Estremi, DisegnaOminoFuoriScala, testing::Values(-1, 9, INT_MIN, INT_MAX),
                         nome_dello_stadio);

// One call of stampa_lettere with its expected results; r comes last with a default, so cases that
// leave it out run under regole::classiche.
struct mossa {
    const char* nome;
    std::string parola;
    std::vector<std::string>
        accettate;  // caratteri accettati finora, l'ultimo e' quello appena inserito
    int lunghezza;
    std::string riga;
    int esatte;
    // Concerns only the last accepted character, while esatte counts the positions uncovered by
    // all of them: a, s, x on "casa" gives 3 and false.
    bool presente;
    regole r = regole::classiche;
};

void PrintTo(const mossa& valore, std::ostream* os)
{
    *os << valore.nome;
}

class StampaLettere : public testing::TestWithParam<mossa> {};

TEST_P(StampaLettere, RigaEsatteEPresenza)
{
    const mossa& m = GetParam();
    // At least 26 slots, with unused ones holding a single NUL character; the max makes room for
    // longer records, so the copy below cannot run past the end.
    std::vector<std::string> lettere(std::max<std::size_t>(26, m.accettate.size()),
                                     std::string(1, '\0'));
    std::copy(m.accettate.begin(), m.accettate.end(), lettere.begin());
    // With nothing accepted yet, the inserted letter equals the filler of the empty slots, and
    // must not count as present.
    const std::string lettera_ins = m.accettate.empty() ? std::string(1, '\0') : m.accettate.back();

    uscita_catturata cattura;
    // Starts from zero because the call adds to this variable rather than setting it.
    int esatte = 0;
    const bool presente = stampa_lettere(lettere, m.parola, lettera_ins, m.lunghezza, esatte, m.r);

    EXPECT_EQ(cattura.testo(), m.riga + "\n");
    EXPECT_EQ(esatte, m.esatte);
    EXPECT_EQ(presente, m.presente);
}

// Splits by byte, so it suits ASCII text only; a multibyte letter would come out in pieces.
std::vector<std::string> caratteri(const std::string& testo)
{
    std::vector<std::string> tutti;
    for (const char c : testo) {
        tutti.emplace_back(1, c);
    }
    return tutti;
}

const regole giocatore = regole::del_giocatore;
const regole accenti = regole::accenti_distinti;

INSTANTIATE_TEST_SUITE_P(
    Mosse, StampaLettere,
    testing::Values(
        mossa{"lettera_doppia_conta_due_posizioni", "casa", {"a"}, 4, "_a_a", 2, true},
        mossa{"seconda_lettera", "casa", {"a", "s"}, 4, "_asa", 3, true},
        mossa{"parola_completa", "casa", {"a", "s", "c"}, 4, "casa", 4, true},
        mossa{"errore_dopo_indovinate", "casa", {"a", "s", "x"}, 4, "_asa", 3, false},
        mossa{"maiuscola_non_vale_minuscola", "casa", {"A"}, 4, "____", 0, false},
        mossa{"nessuna_lettera", "casa", {}, 4, "____", 0, false},
        mossa{"solo_le_prime_lunghezza_posizioni", "casa", {"s"}, 2, "__", 0, false},
        mossa{"lunghezza_negativa_riga_vuota", "casa", {"c"}, -3, "", 0, false},
        mossa{"record_cresciuto_oltre_26_posti", "z0", caratteri("abcdefghijklmnopqrstuvwxyz0"), 2,
              "z0", 2, true},
        // Un carattere di piu' byte e' una lettera sola, scoperta intera o per niente.
        mossa{"accentata_e_una_lettera", "citt\u00e0", {"\u00e0"}, 5, "____\u00e0", 1, true},
        mossa{"mezzo_carattere_non_scopre", "caff\u00e8", {"\xc3"}, 5, "_____", 0, false},
        mossa{"altra_accentata_non_scopre", "caff\u00e8", {"\u00e9"}, 5, "_____", 0, false},
        mossa{"quattro_byte", "sol\U0001F31E", {"\U0001F31E"}, 4, "___\U0001F31E", 1, true},
        mossa{"latin1_un_byte_per_lettera", "citt\xe0", {"\xe0"}, 5, "____\xe0", 1, true},
        mossa{"interrotto_e_una_lettera", "a\xe2\x82z", {"\xe2\x82"}, 3, "_\xe2\x82_", 1, true},
        // Le parole del giocatore: una lettera scopre le sue forme, i segni si vedono.
        mossa{"e_scopre_e_accentate",
              "perch\u00e9\u00c8",
              {"e"},
              7,
              "_e___\u00e9\u00c8",
              3,
              true,
              giocatore},
        mossa{"a_scopre_la_accentata", "citt\u00e0", {"a"}, 5, "____\u00e0", 1, true, giocatore},
        mossa{"u_scopre_la_accentata", "pi\u00f9", {"u"}, 3, "__\u00f9", 1, true, giocatore},
        mossa{"accentata_scopre_solo_se",
              "caff\u00e8 e",
              {"\u00e8"},
              7,
              "____\u00e8__",
              1,
              true,
              giocatore},
        mossa{"r_scopre_la_maiuscola", "Roma", {"r"}, 4, "R___", 1, true, giocatore},
        mossa{"maiuscola_scopre_solo_se", "Roma r", {"R"}, 6, "R_____", 1, true, giocatore},
        mossa{"apostrofo_in_vista", "c'\u00e8", {}, 2, "_'_", 0, false, giocatore},
        mossa{"apostrofo_curvo_e_trattino",
              "dell\u2019anno-x",
              {"n"},
              9,
              "____\u2019_nn_-_",
              2,
              true,
              giocatore},
        mossa{"parola_con_apostrofo_vinta",
              "c'\u00e8",
              {"c", "e"},
              2,
              "c'\u00e8",
              2,
              true,
              giocatore},
        mossa{"il_segno_non_costa", "casa", {"'"}, 4, "____", 0, true, giocatore},
        mossa{"il_segno_curvo_non_costa", "casa", {"\u2019"}, 4, "____", 0, true, giocatore},
        mossa{"apostrofo_finale", "po'", {"o"}, 2, "_o'", 1, true, giocatore},
        mossa{"soli_segni_si_indovinano", "--", {}, 2, "__", 0, false, giocatore},
        mossa{"classiche_il_segno_si_indovina", "c'e", {"'"}, 3, "_'_", 1, true},
        mossa{
            "accenti_distinti_e_non_scopre", "perch\u00e9E", {"e"}, 7, "_e____E", 2, true, accenti},
        mossa{"accenti_distinti_accentata",
              "perch\u00e9",
              {"\u00e9"},
              6,
              "_____\u00e9",
              1,
              true,
              accenti}),
    [](const testing::TestParamInfo<mossa>& info) { return std::string(info.param.nome); });

TEST(StampaLettereContatore, AggiungeAlValoreRicevuto)
{
    uscita_catturata cattura;
    std::vector<std::string> lettere(26, std::string(1, '\0'));
    lettere[0] = "a";
    int esatte = 5;
    stampa_lettere(lettere, "casa", "a", 4, esatte);
    EXPECT_EQ(esatte, 7);
}

}  // namespace
