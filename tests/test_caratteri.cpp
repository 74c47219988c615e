// Le lettere sono caratteri: dove finisce un carattere UTF-8, quale tasto scopre quale lettera,
// le liste salvate dagli editor, e le partite giocate con le parole del giocatore.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cartella_temporanea.h"
#include "impiccato.h"
#include "processo.h"
#include "uscita_catturata.h"

namespace {

// --- Dove finisce un carattere ---

struct taglio {
    // Becomes the last part of the test name through the lambda in the instantiation, so it must
    // be unique in its table and made of letters, digits and underscores, as GoogleTest requires.
    const char* nome;
    std::string testo;
    // The pieces expected in order: joined together they give testo again byte for byte, even when
    // the bytes are not valid UTF-8.
    std::vector<std::string> caratteri;
};

// GoogleTest finds this function by the type of the argument when it describes a parameter.
// Without it, a failure would show the struct as a dump of raw bytes.
void PrintTo(const taglio& valore, std::ostream* os)
{
    *os << valore.nome;
}

class Caratteri : public testing::TestWithParam<taglio> {};

TEST_P(Caratteri, UnaLetteraPerCarattere)
{
    // The pieces are copied into strings so that the comparison below is between two vectors of
    // the same type, and a failure prints both whole.
    std::vector<std::string> trovati;
    for (const std::string_view c : caratteri_di(GetParam().testo)) {
        trovati.emplace_back(c);
    }
    EXPECT_EQ(trovati, GetParam().caratteri);
}

// A sequence cut short stays together while it could still have become a character: e2 82 is one
// piece. Bytes that cannot begin or continue a valid character stand alone: c0 af gives two
// pieces, the surrogate ed a0 80 three, f4 90 80 80 four. A combining mark joins the character
// before it, so e and U+0301 are one piece, but at the start of the text it has nothing to join
// and stands by itself.
INSTANTIATE_TEST_SUITE_P(
    Testi, Caratteri,
    testing::Values(
        taglio{"ascii", "casa", {"c", "a", "s", "a"}},
        taglio{"due_byte", "citt\u00e0", {"c", "i", "t", "t", "\u00e0"}},
        taglio{"tre_byte", "\u2019x", {"\u2019", "x"}},
        taglio{"quattro_byte", "\U0001F31Ea", {"\U0001F31E", "a"}},
        taglio{"latin1", "citt\xe0", {"c", "i", "t", "t", "\xe0"}},
        taglio{"latin1_prima_di_ascii", "\xe8x", {"\xe8", "x"}},
        taglio{"continuazione_sola", "\x80\xbf", {"\x80", "\xbf"}},
        taglio{"interrotto_dalla_fine", "a\xe2\x82", {"a", "\xe2\x82"}},
        taglio{"interrotto_da_un_altro", "\xe2\x82\xe2\x82\xac", {"\xe2\x82", "\xe2\x82\xac"}},
        taglio{"troppo_lungo", "\xc0\xaf", {"\xc0", "\xaf"}},
        taglio{"surrogato", "\xed\xa0\x80", {"\xed", "\xa0", "\x80"}},
        taglio{"oltre_u10ffff", "\xf4\x90\x80\x80", {"\xf4", "\x90", "\x80", "\x80"}},
        taglio{"f5", "\xf5\x80", {"\xf5", "\x80"}},
        taglio{"segno_combinante", "e\u0301x\u0323\u0301", {"e\u0301", "x\u0323\u0301"}},
        taglio{"combinante_all_inizio", "\u0300a", {"\u0300", "a"}}),
    [](const testing::TestParamInfo<taglio>& info) { return std::string(info.param.nome); });

// --- Quale tasto scopre quale lettera ---

struct scoperta {
    const char* nome;
    std::string tasto;
    std::string lettera;
    // The same pair can change outcome with the rules: "r" on "R" is false with classiche and true
    // with the other two.
    regole r;
    bool scopre;
};

void PrintTo(const scoperta& valore, std::ostream* os)
{
    *os << valore.nome;
}

class Scopre : public testing::TestWithParam<scoperta> {};

TEST_P(Scopre, IlTastoScopreLaLettera)
{
    // The order of the arguments matters, because the relation is not symmetric: with the player's
    // rules "r" uncovers "R", but "R" does not uncover "r". The key comes first, the letter of the
    // word second.
    EXPECT_EQ(scopre(GetParam().tasto, GetParam().lettera, GetParam().r), GetParam().scopre);
}

constexpr regole classiche = regole::classiche;
constexpr regole giocatore = regole::del_giocatore;
constexpr regole accenti = regole::accenti_distinti;

// With classiche only the identical character counts. With giocatore a plain lowercase key also
// uncovers the capital and the accented forms, while an accented key uncovers only itself. With
// accenti the capital still counts but the accent does not: "e" fails on both U+00E8 and U+00C8.
// The lone byte e0 is taken as the Latin-1 letter, so "a" uncovers it, while c3, the first half of
// U+00E0 in UTF-8, must not match the whole letter.
INSTANTIATE_TEST_SUITE_P(
    Tasti, Scopre,
    testing::Values(scoperta{"uguale", "a", "a", classiche, true},
                    scoperta{"classiche_maiuscola", "r", "R", classiche, false},
                    scoperta{"classiche_accentata", "e", "\u00e8", classiche, false},
                    scoperta{"maiuscola", "r", "R", giocatore, true},
                    scoperta{"grave", "e", "\u00e8", giocatore, true},
                    scoperta{"acuta", "e", "\u00e9", giocatore, true},
                    scoperta{"maiuscola_accentata", "e", "\u00c8", giocatore, true},
                    scoperta{"cediglia", "c", "\u00e7", giocatore, true},
                    scoperta{"altra_base", "a", "\u00e8", giocatore, false},
                    scoperta{"la_maiuscola_solo_se", "R", "r", giocatore, false},
                    scoperta{"accentata_solo_se", "\u00e8", "e", giocatore, false},
                    scoperta{"accentata_non_l_altra", "\u00e8", "\u00e9", giocatore, false},
                    scoperta{"moltiplicazione_non_e_una_x", "x", "\u00d7", giocatore, false},
                    scoperta{"cifra", "1", "1", giocatore, true},
                    scoperta{"byte_latin1_vale_come_in_latin1", "a", "\xe0", giocatore, true},
                    scoperta{"mezzo_carattere", "\xc3", "\u00e0", giocatore, false},
                    scoperta{"accenti_distinti_maiuscola", "r", "R", accenti, true},
                    scoperta{"accenti_distinti_grave", "e", "\u00e8", accenti, false},
                    scoperta{"accenti_distinti_maiuscola_accentata", "e", "\u00c8", accenti, false},
                    scoperta{"accenti_distinti_uguale", "\u00e8", "\u00e8", accenti, true}),
    [](const testing::TestParamInfo<scoperta>& info) { return std::string(info.param.nome); });

// --- Le lettere scritte come lettera e segno combinante ---

struct composizione {
    const char* nome;
    std::string scritto;
    // Equal to scritto in the cases where nothing is to be composed, which checks that the text
    // comes back untouched.
    std::string composto;
};

void PrintTo(const composizione& valore, std::ostream* os)
{
    *os << valore.nome;
}

class ComponiAccenti : public testing::TestWithParam<composizione> {};

TEST_P(ComponiAccenti, DaLaFormaDiUnCarattere)
{
    EXPECT_EQ(componi_accenti(GetParam().scritto), GetParam().composto);
}

// A letter and its mark become one character only when exactly one mark follows and the table has
// a form for the pair: a and U+0300 give U+00E0. With two marks the whole group stays as written,
// rather than a composed letter followed by the second mark. The byte e0 is not a plain letter, so
// the mark after it stays separate too.
INSTANTIATE_TEST_SUITE_P(
    Testi, ComponiAccenti,
    testing::Values(composizione{"grave", "citta\u0300", "citt\u00e0"},
                    composizione{"acuta_maiuscola", "PERCHE\u0301", "PERCH\u00c9"},
                    composizione{"cediglia_e_dieresi", "c\u0327u\u0308", "\u00e7\u00fc"},
                    composizione{"gia_composta", "pi\u00f9", "pi\u00f9"},
                    composizione{"senza_forma_latina", "x\u0301", "x\u0301"},
                    composizione{"due_segni", "e\u0301\u0301", "e\u0301\u0301"},
                    composizione{"latin1_non_si_compone", "\xe0\u0300", "\xe0\u0300"},
                    composizione{"y_maiuscola_dieresi_fuori", "Y\u0308", "Y\u0308"}),
    [](const testing::TestParamInfo<composizione>& info) { return std::string(info.param.nome); });

// --- Le liste come le salvano gli editor ---

struct lista_salvata {
    const char* nome;
    // The bytes as they are in the file, including zero bytes for UTF-16; std::string keeps them
    // because it carries its own length.
    std::string byte;
    // UTF-8 for the lists that were UTF-8 or UTF-16. A Latin-1 list is expected unchanged, with
    // its e0 byte still there.
    std::string testo;
};

void PrintTo(const lista_salvata& valore, std::ostream* os)
{
    *os << valore.nome;
}

class Decodifica : public testing::TestWithParam<lista_salvata> {};

// Il testo e' lo stesso qualunque sia il taglio in pezzi: tutto insieme o un byte alla volta.
TEST_P(Decodifica, DaIlTestoInUtf8InUnPezzoEAUnByteAllaVolta)
{
    // One state object serves one list from the first piece to decodifica_fine, and the text grows
    // in the string passed along. The second half of the test therefore starts again with a new
    // state and an empty string.
    decodifica intero;
    std::string testo;
    decodifica_pezzo(intero, GetParam().byte, testo);
    // Needed even when everything came in one piece: only here does the decoder learn that no more
    // bytes follow. By this point an odd last byte, as in utf16_byte_dispari, must have given
    // U+FFFD.
    decodifica_fine(intero, testo);
    EXPECT_EQ(testo, GetParam().testo);

    decodifica a_pezzi;
    std::string testo_a_pezzi;
    for (const char b : GetParam().byte) {
        // The length is given explicitly because b is a single char with no terminator after it.
        // One byte at a time, the BOM, every UTF-16 unit and every surrogate pair are split
        // between calls, so the state has to carry the beginning over.
        decodifica_pezzo(a_pezzi, std::string_view(&b, 1), testo_a_pezzi);
    }
    decodifica_fine(a_pezzi, testo_a_pezzi);
    EXPECT_EQ(testo_a_pezzi, GetParam().testo);
}

// Gives the bytes of a UTF-16 text, low byte first when piccola is true: U+00E0 becomes e0 00,
// otherwise 00 e0. It adds no BOM of its own; a caller who wants one puts U+FEFF at the start of
// the text, and it takes the right byte order with the rest.
std::string utf16(std::u16string_view testo, bool piccola)
{
    std::string byte;
    for (const char16_t u : testo) {
        const auto basso = static_cast<char>(u & 0xFFU);
        const auto alto = static_cast<char>(u >> 8U);
        // The braces make a string of these two characters. With parentheses the first would be
        // read as a repeat count.
        byte += piccola ? std::string{basso, alto} : std::string{alto, basso};
    }
    return byte;
}

// The BOM disappears only at the start: after "a" its three bytes stay in the text. UTF-16 must be
// recognised in both byte orders even without a BOM. What cannot be decoded becomes U+FFFD and the
// rest goes on: the unpaired D83D before "x" gives U+FFFD and then "x", and the extra "b" after a
// whole unit gives one U+FFFD at the end.
INSTANTIATE_TEST_SUITE_P(
    Liste, Decodifica,
    testing::Values(
        lista_salvata{"utf8", "citt\u00e0\n", "citt\u00e0\n"},
        lista_salvata{"utf8_con_bom",
                      "\xef\xbb\xbf"
                      "casa\r\n",
                      "casa\r\n"},
        lista_salvata{"bom_solo_all_inizio", "a\xef\xbb\xbf", "a\xef\xbb\xbf"},
        lista_salvata{"latin1", "citt\xe0\n", "citt\xe0\n"}, lista_salvata{"vuota", "", ""},
        lista_salvata{"un_byte", "a", "a"},
        lista_salvata{"utf16le_con_bom", utf16(u"\uFEFFcitt\u00e0\r\nc'\u00e8\r\n", true),
                      "citt\u00e0\r\nc'\u00e8\r\n"},
        lista_salvata{"utf16be_con_bom", utf16(u"\uFEFFperch\u00e9\n", false), "perch\u00e9\n"},
        lista_salvata{"utf16le_senza_bom", utf16(u"pi\u00f9\n", true), "pi\u00f9\n"},
        lista_salvata{"utf16be_senza_bom", utf16(u"pi\u00f9\n", false), "pi\u00f9\n"},
        lista_salvata{"utf16_coppia_di_surrogati", utf16(u"\uFEFF\U0001F31E", true), "\U0001F31E"},
        lista_salvata{"utf16_surrogato_spaiato", utf16(u"\uFEFF\xD83Dx", true), "\uFFFDx"},
        lista_salvata{"utf16_byte_dispari", utf16(u"\uFEFFa", true) + "b", "a\uFFFD"}),
    [](const testing::TestParamInfo<lista_salvata>& info) { return std::string(info.param.nome); });

// --- Le partite con le parole del giocatore ---

// Quello che si vede di una partita: la riga della lunghezza, le righe della parola dopo ogni
// mossa, gli errori, i rifiuti, l'ultimo elenco e come e' finita.
struct partita_vista {
    std::string lunghezza;
    // One row for each accepted move. A refused key and a request for the list add none, and the
    // row shown before the first move is taken away at the end of guarda.
    std::vector<std::string> righe;
    // From 0 to 8, obtained by recognising the last gallows drawn, since guarda reads no error
    // count from the output.
    int errori = 0;
    int rifiuti = 0;
    std::string elenco;
    // Empty when the input ended before the game was won or lost.
    std::string esito;
};

// Le nove forche, come le disegna il gioco.
std::array<std::string, 9> forche()
{
    std::array<std::string, 9> tutte;
    for (int i = 0; i < 9; ++i) {
        // A new capture at each turn, so that every element holds one drawing and not those before
        // it too.
        const uscita_catturata cattura;
        disegna_omino(i);
        tutte.at(static_cast<std::size_t>(i)) = cattura.testo();
    }
    return tutte;
}

// Reads the game back from its text. Each screen is a block: the length line, the word row, then
// eight lines of gallows; the other lines are recognised one by one. Later values replace earlier
// ones, so length, list and outcome are the last seen, while the word rows pile up. It expects at
// least one screen in the text.
partita_vista guarda(const std::string& uscita)
{
    // Drawn once, at the first call, and kept for the following ones. The text to examine has
    // already been passed in as a string, so these drawings do not end up in it.
    static const std::array<std::string, 9> disegni = forche();
    partita_vista vista;
    std::istringstream righe(uscita);
    std::string riga;
    std::string ultima_forca;
    while (std::getline(righe, riga)) {
        if (riga.starts_with("La parola e' di ")) {
            vista.lunghezza = riga;
            std::getline(righe, riga);
            vista.righe.push_back(riga);
            std::string forca;
            // getline removes the line end, so it is put back: the string must be equal to a
            // drawing captured by forche, line ends included. These lines are consumed here and
            // never reach the other branches.
            for (int i = 0; i < 8 && std::getline(righe, riga); ++i) {
                forca += riga + "\n";
            }
            ultima_forca = forca;
        } else if (riga == "Lettera gia inserita") {
            ++vista.rifiuti;
        } else if (riga.starts_with("Lettere gia' inserite: ")) {
            // 23 is the length of the prefix just checked, final space included, so what remains
            // is only the letters.
            vista.elenco = riga.substr(23);
        } else if (riga == "|Hai vinto!!!|" || riga == "|Hai perso!!!|") {
            vista.esito = riga;
        }
    }
    // The index of the drawing equal to the last gallows is the number of errors, because forche
    // put the drawing for i errors in place i.
    for (std::size_t i = 0; i < disegni.size(); ++i) {
        if (disegni.at(i) == ultima_forca) {
            vista.errori = static_cast<int>(i);
        }
    }
    vista.righe.erase(vista.righe.begin());  // quella d'inizio
    return vista;
}

// Spaces in tasti only separate the keys and are not moves. The list is the one at the moment of
// "|": with "a t c | i" it is "atc", because i comes later.
struct mosse_su_parola {
    const char* nome;
    std::string parola;
    std::vector<std::string> argomenti;  // oltre a -d
    std::string tasti;                   // "|" chiede l'elenco
    std::string lunghezza;
    std::string iniziale;
    // Must have as many rows as there are accepted keys, wrong ones included: a mistake repeats
    // the row before it.
    std::vector<std::string> righe;
    // Only the keys that cost a piece of the gallows. An apostrophe typed for a word that already
    // shows one costs nothing, although it enters the list.
    int errori;
    int rifiuti;
    std::string elenco;
    std::string esito;
};

void PrintTo(const mosse_su_parola& valore, std::ostream* os)
{
    *os << valore.nome;
}

class ParolaDelGiocatore : public testing::TestWithParam<mosse_su_parola> {};

TEST_P(ParolaDelGiocatore, RigheErroriElencoEsito)
{
    const mosse_su_parola& m = GetParam();
    cartella_temporanea cartella;
    // The list must be written before the game starts. It is opened by its bare name, so the
    // current folder has to be this one, and dentro must live until the command has finished.
    cartella.scrivi("lista.txt", m.parola + "\n");
    const dentro_cartella dentro(cartella.percorso());
    // The same object supplies the keys as input and collects what the game prints, so it must
    // exist before esegui_comando. After the last line the input ends, which is how the games left
    // halfway stop.
    const uscita_catturata cattura(m.tasti + "\n");
    std::vector<const char*> argomenti{"-d", "lista.txt"};
    for (const std::string& a : m.argomenti) {
        // Only pointers are stored. They stay valid because the strings belong to the test
        // parameter, which outlives the command.
        argomenti.push_back(a.c_str());
    }
    // ASSERT rather than EXPECT: after a failed start there would be no screen for guarda to read.
    // The status is 0 for games left halfway too.
    ASSERT_EQ(esegui_comando(argomenti), 0);
    const std::string uscita = dalla_partita(cattura.testo());
    const std::size_t a_capo = uscita.find('\n');
    // The first row is taken apart because guarda discards it. It lies between the first and the
    // second line end: with "La parola e' di 5 lettere" they are at 25 and 31, so the row starts
    // at 26 and is 31 - 25 - 1 = 5 characters long.
    const std::string iniziale =
        uscita.substr(a_capo + 1, uscita.find('\n', a_capo + 1) - a_capo - 1);
    const partita_vista vista = guarda(uscita);
    EXPECT_EQ(vista.lunghezza, "La parola e' di " + m.lunghezza + " lettere");
    EXPECT_EQ(iniziale, m.iniziale);
    EXPECT_EQ(vista.righe, m.righe);
    EXPECT_EQ(vista.errori, m.errori);
    EXPECT_EQ(vista.rifiuti, m.rifiuti);
    EXPECT_EQ(vista.elenco, m.elenco);
    EXPECT_EQ(vista.esito, m.esito);
}

// Must match the line the game prints, frame included, because guarda stores that line whole as
// the outcome.
const std::string vinto = "|Hai vinto!!!|";
const std::string perso = "|Hai perso!!!|";

INSTANTIATE_TEST_SUITE_P(
    Partite, ParolaDelGiocatore,
    testing::Values(mosse_su_parola{"citta_con_la_a",
                                    "citt\u00e0",
                                    {},
                                    "a t c | i",
                                    "5",
                                    "_____",
                                    {"____\u00e0", "__tt\u00e0", "c_tt\u00e0", "citt\u00e0"},
                                    0,
                                    0,
                                    "atc",
                                    vinto},
                    mosse_su_parola{"perche_accento_sbagliato_costa_uno",
                                    "perch\u00e9",
                                    {},
                                    "\u00e8 \u00e9 e p r c | h",
                                    "6",
                                    "______",
                                    {"______", "_____\u00e9", "_e___\u00e9", "pe___\u00e9",
                                     "per__\u00e9", "perc_\u00e9", "perch\u00e9"},
                                    1,
                                    0,
                                    "\u00e8\u00e9eprc",
                                    vinto},
                    mosse_su_parola{"piu_con_l_accento",
                                    "pi\u00f9",
                                    {},
                                    "\u00f9\u00f9 p | i",
                                    "3",
                                    "___",
                                    {"__\u00f9", "p_\u00f9", "pi\u00f9"},
                                    0,
                                    1,
                                    "\u00f9p",
                                    vinto},
                    mosse_su_parola{
                        "caffe_con_accenti_distinti",
                        "caff\u00e8",
                        {"-a"},
                        "e \u00e8 c a | f",
                        "5",
                        "_____",
                        {"_____", "____\u00e8", "c___\u00e8", "ca__\u00e8", "caff\u00e8"},
                        1,
                        0,
                        "e\u00e8ca",
                        vinto},
                    mosse_su_parola{"roma_con_la_r",
                                    "Roma",
                                    {},
                                    "r o m | a",
                                    "4",
                                    "____",
                                    {"R___", "Ro__", "Rom_", "Roma"},
                                    0,
                                    0,
                                    "rom",
                                    vinto},
                    mosse_su_parola{"c_e_l_apostrofo_si_vede",
                                    "c'\u00e8",
                                    {},
                                    "' \u2019 c | e",
                                    "2",
                                    "_'_",
                                    {"_'_", "_'_", "c'_", "c'\u00e8"},
                                    0,
                                    0,
                                    "'\u2019c",
                                    vinto},
                    mosse_su_parola{"dell_anno_apostrofo_curvo",
                                    "dell\u2019anno",
                                    {},
                                    "n l |",
                                    "8",
                                    "____\u2019____",
                                    {"____\u2019_nn_", "__ll\u2019_nn_"},
                                    0,
                                    0,
                                    "nl",
                                    ""},
                    mosse_su_parola{"quattro_byte_un_tasto",
                                    "sole\U0001F31E",
                                    {},
                                    "\U0001F31E \U0001F319 |",
                                    "5",
                                    "_____",
                                    {"____\U0001F31E", "____\U0001F31E"},
                                    1,
                                    0,
                                    "\U0001F31E\U0001F319",
                                    ""},
                    mosse_su_parola{"cinque_accentate_cinque_errori",
                                    "casa",
                                    {},
                                    "\u00e0\u00e8\u00e9\u00ec\u00f2 |",
                                    "4",
                                    "____",
                                    {"____", "____", "____", "____", "____"},
                                    5,
                                    0,
                                    "\u00e0\u00e8\u00e9\u00ec\u00f2",
                                    ""},
                    mosse_su_parola{"lettera_e_segno_combinante",
                                    "citta\u0300",
                                    {"-a"},
                                    "\u00e0 |",
                                    "5",
                                    "_____",
                                    {"____\u00e0"},
                                    0,
                                    0,
                                    "\u00e0",
                                    ""},
                    mosse_su_parola{"mezzo_carattere_e_un_tasto_suo",
                                    "caff\u00e8",
                                    {},
                                    "\xc3\n\u00e8 \xc3 |",
                                    "5",
                                    "_____",
                                    {"_____", "____\u00e8"},
                                    1,
                                    1,
                                    "\xc3\u00e8",
                                    ""}),
    [](const testing::TestParamInfo<mosse_su_parola>& info) {
        return std::string(info.param.nome);
    });

// Il dizionario distribuito (a-z): un tasto accentato e' un errore solo, l'elenco lo mostra
// intero, la maiuscola resta un altro carattere.
TEST(DizionarioDistribuito, UnTastoAccentatoCostaUnErroreSolo)
{
    cartella_temporanea cartella;
    cartella.scrivi("vocab_IT.diz", "casa\n");
    const dentro_cartella dentro(cartella.percorso());
    const uscita_catturata cattura("\u00e0 \u00e0 A a\n|\n");
    ASSERT_EQ(esegui_comando({}), 0);
    const partita_vista vista = guarda(dalla_partita(cattura.testo()));
    // Three rows for four keys, since the refused one prints no new screen.
    EXPECT_EQ(vista.righe, (std::vector<std::string>{"____", "____", "_a_a"}));
    EXPECT_EQ(vista.errori, 2);
    EXPECT_EQ(vista.rifiuti, 1);
    EXPECT_EQ(vista.elenco, "\u00e0Aa");
}

// Le liste salvate dal Blocco note (BOM, UTF-16) si giocano come quelle in UTF-8.
TEST(ListaSalvata, UnaParolaInUtf16ConBomSiGioca)
{
    for (const bool piccola : {true, false}) {
        cartella_temporanea cartella;
        // The U+FEFF at the head is written in the same byte order as the word, so the file starts
        // with ff fe in one turn and fe ff in the other.
        cartella.scrivi("lista.txt", utf16(u"\uFEFFpi\u00f9\r\n", piccola));
        const dentro_cartella dentro(cartella.percorso());
        const uscita_catturata cattura("u p i\nn\n");
        const std::array<const char*, 2> argomenti{"-d", "lista.txt"};
        ASSERT_EQ(esegui_comando(argomenti), 0);
        const partita_vista vista = guarda(dalla_partita(cattura.testo()));
        // The value added to the message tells which of the two byte orders failed.
        EXPECT_EQ(vista.lunghezza, "La parola e' di 3 lettere") << piccola;
        EXPECT_EQ(vista.esito, vinto) << piccola;
        // Searched in the whole captured text because guarda does not keep this line. It checks
        // that a word read from UTF-16 comes out in UTF-8.
        EXPECT_NE(cattura.testo().find("La parola era: pi\u00f9\n"), std::string::npos);
    }
}

TEST(ListaSalvata, IlBomNonEParteDellaPrimaParola)
{
    cartella_temporanea cartella;
    // The literal is split in two because a hexadecimal escape takes all the hex digits that
    // follow: joined, the c and a of casa would become part of the last byte.
    cartella.scrivi("lista.txt", "\xef\xbb\xbf"
                                 "casa\r\n");
    const dentro_cartella dentro(cartella.percorso());
    const uscita_catturata cattura("c a s\nn\n");
    const std::array<const char*, 2> argomenti{"-d", "lista.txt"};
    ASSERT_EQ(esegui_comando(argomenti), 0);
    const partita_vista vista = guarda(dalla_partita(cattura.testo()));
    // Four also shows that the carriage return before the line end is not counted as a letter.
    EXPECT_EQ(vista.lunghezza, "La parola e' di 4 lettere");
    EXPECT_EQ(vista.esito, vinto);
}

// Un carattere che arriva a pezzi, con una pausa fra il primo byte e il secondo, e' un tasto.
TEST(TastoAPezzi, IBytePerUnaPipeConUnaPausaFannoUnCarattere)
{
    cartella_temporanea cartella;
    cartella.scrivi("lista.txt", "caff\u00e8\n");
    // The lambda prepares standard input for the game: a pipe filled slowly by a separate process,
    // so the bytes of one character really arrive at different times.
    const esecuzione e =
        avvia_con_ingresso(cartella.percorso(),
                           [] {
                               std::array<int, 2> tubo{};
                               if (pipe(tubo.data()) != 0) {
                                   // _exit ends the process at once, without running exit handlers
                                   // or flushing stdio buffers copied from the parent by fork.
                                   _exit(127);
                               }
                               // The child becomes the writer, while the parent goes on towards
                               // the game and reads.
                               if (fork() == 0) {
                                   close(tubo[0]);
                                   for (const std::string_view pezzo : {"\xc3", "\xa8\n", "|\n"}) {
                                       if (write(tubo[1], pezzo.data(), pezzo.size()) < 0) {
                                           _exit(1);
                                       }
                                       // The pause gives the reader time to find c3 alone. Without
                                       // it the bytes could arrive in a single read and the split
                                       // would not be tested.
                                       std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                   }
                                   // The writer must stop here: returning from the lambda would
                                   // send it on along the path meant for the reader. Its exit also
                                   // closes its end of the pipe.
                                   _exit(0);
                               }
                               // The reader has to give up its own copy of the writing end,
                               // otherwise the pipe would still have a writer after the child
                               // exits and the input would never end.
                               close(tubo[1]);
                               dup2(tubo[0], STDIN_FILENO);
                           },
                           {"-d", "lista.txt"});
    const partita_vista vista = guarda(dalla_partita(e.uscita));
    // A single row means a single move. Two bytes taken as separate keys would have printed two
    // screens, and neither would have uncovered the letter.
    EXPECT_EQ(vista.righe, std::vector<std::string>{"____\u00e8"});
    EXPECT_EQ(vista.errori, 0);
    EXPECT_EQ(vista.elenco, "\u00e8");
    EXPECT_EQ(e.stato, 0);
}

}  // namespace
