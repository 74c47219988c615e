// La lettura del dizionario e l'estrazione della parola.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "cartella_temporanea.h"
#include "dizionario_numerato.h"
#include "flusso_guasto.h"
#include "impiccato.h"
#include "parola_di_riferimento.h"
#include "uscita_catturata.h"

namespace {

using namespace std::string_literals;

// One row of the table: the text of a dictionary, the number asked for and the word that must come
// back. The rows hold contents of up to some 200000 bytes or more, so they are kept as strings and
// not as files.
struct caso_di_lettura {
    const char* nome;
    std::string contenuto;
    int num_parola;
    std::string attesa;
};

// The test library finds this overload by argument type and prints the short name in place of the
// whole row, whose contents may be huge or hold zero bytes.
void PrintTo(const caso_di_lettura& valore, std::ostream* os)
{
    *os << valore.nome;
}

class LeggiParola : public testing::TestWithParam<caso_di_lettura> {};

// The word starts as "prima", so a reader that reports success without storing its result fails
// the second check. Both the outcome and the text count: asking for a number beyond the end is
// still a success.
TEST_P(LeggiParola, TrovaLaParolaDelNumero)
{
    std::istringstream ingresso(GetParam().contenuto);
    std::string parola = "prima";
    EXPECT_EQ(leggi_parola(ingresso, GetParam().num_parola, parola), lettura::trovata);
    EXPECT_EQ(parola, GetParam().attesa);
}

const std::string dieci = "uno due tre quattro cinque sei sette otto nove dieci\n";
const std::string lunghissima(200000, 'x');
// Una parola del massimo di byte e una di un byte in piu'.
const std::string massima(parola_massima, 'm');
// One byte over the limit is the smallest word that must be refused; together with the one above
// it pins the exact boundary.
const std::string troppo_lunga(parola_massima + 1, 't');
// Una parola a cavallo fra il primo e il secondo blocco di lettura (64 KiB).
const std::string a_cavallo = std::string(65530, ' ') + "cavallo fine";

// `quante` parole tutte di `lettere` lettere, una per riga: con righe di 16 byte (o di un suo
// divisore) ogni parola comincia sempre nella stessa colonna del blocco di lettura, e le
// colonne si riempiono tutte insieme.
std::string larghezza_fissa(int quante, std::size_t lettere)
{
    std::string contenuto;
    for (int n = 1; n <= quante; ++n) {
        std::string parola = parola_numero(n);
        // Short words are filled on the left with 'q'. The min keeps the unsigned subtraction from
        // wrapping round when the word is already longer than asked: for 1 letter and a 4-letter
        // word it gives 1 - 1 = 0, nothing is added, and the next line keeps the last letter
        // alone.
        parola.insert(0, lettere - std::min(lettere, parola.size()), 'q');
        // After the padding the word has at least the requested length, so this offset cannot go
        // below zero. The newline brings each row to one byte more than the letters: 15 letters
        // make 16 bytes.
        contenuto += parola.substr(parola.size() - lettere) + '\n';
    }
    return contenuto;
}
// w0001 ... w9999, righe di 6 byte: le parole 680 e 1360 sono le ultime che cominciano nei primi
// due gruppi di 255 righe da 16 byte (4080 byte) che si contano insieme.
std::string numerate_da_sei()
{
    std::string contenuto;
    for (int n = 1; n <= 9999; ++n) {
        contenuto += 'w';
        // Adding 10000 and dropping the first digit pads with zeros: 7 becomes "10007" and then
        // "0007". This holds up to 9999, since 19999 still has five digits. Word n therefore
        // starts at byte 6 * (n - 1): word 680 at 4074, before the 4080 of the group, and word 681
        // exactly at 4080.
        contenuto += std::to_string(10000 + n).substr(1);
        contenuto += '\n';
    }
    return contenuto;
}
const std::string righe_da_sei = numerate_da_sei();
// The endings expected from these lists are the number less one, written in base 26 with a = 0.
// Word 300 ends in "ln", because 11 * 26 + 13 = 299; number 60448 is past the end and gives word
// 1000, which ends in "bml", because 1 * 676 + 12 * 26 + 11 = 999.
const std::string mille_da_quindici = larghezza_fissa(1000, 15);
const std::string cinquemila_da_sette = larghezza_fissa(5000, 7);
// With one letter per word only the last base-26 digit survives, so the letters repeat every 26
// words: number 9999 gives 9998 % 26 = 14, the letter 'o'.
const std::string diecimila_da_una = larghezza_fissa(10000, 1);

// The rows fix the rules at the edges: 0 counts as 1, a number past the last word gives the last
// word, and a word over the limit does no harm when it comes after the one asked for. The s suffix
// on a literal with a zero byte keeps the bytes after it; without it the string would stop there
// and the row would test something else.
INSTANTIATE_TEST_SUITE_P(
    Dizionari, LeggiParola,
    testing::Values(
        caso_di_lettura{"prima_parola", dieci, 1, "uno"},
        caso_di_lettura{"in_mezzo", dieci, 4, "quattro"},
        caso_di_lettura{"ultima_parola", dieci, 10, "dieci"},
        caso_di_lettura{"oltre_la_fine_da_l_ultima", dieci, 25, "dieci"},
        caso_di_lettura{"numero_zero_da_la_prima", dieci, 0, "uno"},
        caso_di_lettura{"bianchi_iniziali", "\n\n  \t uno\ndue\n", 1, "uno"},
        caso_di_lettura{"fine_riga_crlf", "uno\r\ndue\r\ntre\r\n", 2, "due"},
        caso_di_lettura{"ultima_crlf_oltre_la_fine", "uno\r\ndue\r\n", 9, "due"},
        caso_di_lettura{"tutti_i_bianchi", "a\tb\vc\fd\re f\ng", 7, "g"},
        caso_di_lettura{"senza_a_capo_finale", "uno due", 2, "due"},
        caso_di_lettura{"oltre_29_byte_intera", "corta " + std::string(40, 'y') + " dopo", 2,
                        std::string(40, 'y')},
        caso_di_lettura{"byte_alti_e_zero", "caff\xc3\xa8 a\0b"s, 2, "a\0b"s},
        caso_di_lettura{"piu_lunga_di_un_blocco", lunghissima + " fine", 1, lunghissima},
        caso_di_lettura{"dopo_una_parola_lunghissima", lunghissima + " fine", 2, "fine"},
        caso_di_lettura{"ultima_lunghissima_oltre_la_fine", "inizio " + lunghissima, 5,
                        lunghissima},
        caso_di_lettura{"a_cavallo_fra_due_blocchi", a_cavallo, 1, "cavallo"},
        caso_di_lettura{"dopo_quella_a_cavallo", a_cavallo, 2, "fine"},
        caso_di_lettura{"a_cavallo_oltre_la_fine", a_cavallo + " ", 7, "fine"},
        caso_di_lettura{"lunga_quanto_il_massimo_intera", "a " + massima + "\nb", 2, massima},
        caso_di_lettura{"dopo_una_lunga_quanto_il_massimo", massima + " b", 2, "b"},
        caso_di_lettura{"troppo_lunga_ma_dopo_quella_cercata", "a b " + troppo_lunga, 2, "b"},
        caso_di_lettura{"quindici_lettere_la_300", mille_da_quindici, 300, "qqqqqqqqqqqaaln"},
        caso_di_lettura{"quindici_lettere_la_256", mille_da_quindici, 256, "qqqqqqqqqqqaajv"},
        caso_di_lettura{"quindici_lettere_oltre_la_fine", mille_da_quindici, 60448,
                        "qqqqqqqqqqqabml"},
        caso_di_lettura{"sette_lettere_la_4097", cinquemila_da_sette, 4097, "qqqagbo"},
        caso_di_lettura{"una_lettera_la_9999", diecimila_da_una, 9999, "o"},
        caso_di_lettura{"righe_da_sei_ultima_del_primo_gruppo", righe_da_sei, 680, "w0680"},
        caso_di_lettura{"righe_da_sei_prima_del_secondo_gruppo", righe_da_sei, 681, "w0681"},
        caso_di_lettura{"righe_da_sei_ultima_del_secondo_gruppo", righe_da_sei, 1360, "w1360"},
        caso_di_lettura{"quindici_lettere_la_255", mille_da_quindici, 255, "qqqqqqqqqqqaaju"},
        caso_di_lettura{"quindici_lettere_la_510", mille_da_quindici, 510, "qqqqqqqqqqqaatp"}),
    [](const testing::TestParamInfo<caso_di_lettura>& info) {
        // The names become part of the test names, so they must be unique and made of letters,
        // digits and underscores.
        return std::string(info.param.nome);
    });

class LeggiParolaSenzaParole : public testing::TestWithParam<std::string> {};

// With no word at all there is no last word to fall back on, so the outcome is a separate value
// and the caller's string must keep what it had.
TEST_P(LeggiParolaSenzaParole, RestituisceFalseELasciaLaParola)
{
    std::istringstream ingresso(GetParam());
    std::string parola = "prima";
    EXPECT_EQ(leggi_parola(ingresso, 1, parola), lettura::nessuna_parola);
    EXPECT_EQ(parola, "prima");
}

std::string nome_del_vuoto(const testing::TestParamInfo<std::string>& info)
{
    // These parameters are blanks or empty and cannot serve as names, so the name comes from the
    // position. The order must follow that of the values below; a value added without a name makes
    // at() throw instead of reading past the array.
    const std::array<const char*, 3> nomi = {"file_vuoto", "solo_bianchi", "settantamila_a_capo"};
    return nomi.at(info.index);
}

// The 70000 newlines are more than one 65536-byte block, so the reader must go on to a second
// block without having met a word.
INSTANTIATE_TEST_SUITE_P(Vuoti, LeggiParolaSenzaParole,
                         testing::Values("", " \r\n\t\v\f", std::string(70000, '\n')),
                         nome_del_vuoto);

// Dizionari casuali, con bianchi misti, parole lunghe e ogni byte da 1 a 255: la lettura
// deve dare sempre la stessa parola dell'operatore >>.
TEST(LeggiParolaConfronto, UgualeAllaLetturaDiRiferimento)
{
    // The fixed seed makes a failure repeatable with the same standard library: the generator's
    // numbers are set by the standard, while the way a distribution uses them is left to each
    // library.
    std::mt19937 caso(12345);
    const std::string bianchi = " \t\n\v\f\r";
    for (int prova = 0; prova < 200; ++prova) {
        std::string contenuto;
        // True for 3, 7, 11 and so on, that is 50 of the 200 rounds. These have at least 300
        // words, enough for full groups of 16-byte rows; the others have up to 40 and may have
        // none, which exercises the outcome without words.
        const bool larghe = prova % 4 == 3;
        const int parole = larghe ? std::uniform_int_distribution<int>(300, 5000)(caso)
                                  : std::uniform_int_distribution<int>(0, 40)(caso);
        for (int p = 0; p < parole; ++p) {
            // Zero is fine here because each word is also followed by a blank, so two words never
            // join. Wide rounds must add nothing, or their rows would no longer be 16 bytes.
            const int spazi = larghe ? 0 : std::uniform_int_distribution<int>(0, 3)(caso);
            for (int s = 0; s < spazi; ++s) {
                contenuto += bianchi[caso() % bianchi.size()];
            }
            // Qualche parola supera il blocco di lettura; un dizionario su quattro ha parole
            // tutte di 15 byte e un solo a capo, cosi' ogni parola comincia nella stessa colonna.
            const int lunghezza = larghe             ? 15
                                  : caso() % 50 == 0 ? 70000
                                                     : static_cast<int>(caso() % 40) + 1;
            for (int c = 0; c < lunghezza; ++c) {
                char byte = 0;
                // The draw covers 1 to 255 and is repeated while it hits one of the six blanks; a
                // blank inside would split the word, and the count in parole would no longer match
                // the text.
                do {
                    byte = static_cast<char>(caso() % 255 + 1);
                } while (bianchi.find(byte) != std::string::npos);
                contenuto += byte;
            }
            contenuto += larghe ? '\n' : bianchi[caso() % bianchi.size()];
        }
        // The upper bound goes two past the last word, so the random number also falls beyond the
        // end now and then; with no words the range is still valid, 1 to 2.
        const int a_caso = std::uniform_int_distribution<int>(1, parole + 2)(caso);
        // 255 e 510: con le righe da 16 byte, le ultime parole dei primi due gruppi contati
        // insieme.
        for (int num_parola : {1, 2, 255, 256, 510, a_caso, parole, parole + 1, 60448}) {
            // Reading consumes the stream, so every number gets a new one that starts from the
            // first byte.
            std::istringstream ingresso(contenuto);
            std::string parola;
            const lettura esito = leggi_parola(ingresso, num_parola, parola);
            ASSERT_EQ(esito, parole > 0 ? lettura::trovata : lettura::nessuna_parola)
                << "prova " << prova;
            // When there are no words the string keeps its initial empty value, and the reference
            // must agree on that too. The round and the number in the message are enough to find
            // the failing dictionary again.
            ASSERT_EQ(parola, parola_di_riferimento(contenuto, num_parola))
                << "prova " << prova << ", parola " << num_parola;
        }
    }
}

// A row for text that holds a word over the limit; no expected word is needed, since every row
// must end with the same outcome.
struct parola_senza_fine {
    const char* nome;
    std::string contenuto;
    int num_parola;
};

void PrintTo(const parola_senza_fine& valore, std::ostream* os)
{
    *os << valore.nome;
}

class LeggiParolaTroppoLunga : public testing::TestWithParam<parola_senza_fine> {};

// The limit applies to each word the reader has to cross, not just to the one it returns: a row
// asks for word 3 while the long one is word 2, and another asks for 9 when the long one is the
// third and last. Zero bytes are not blanks, so three mebibytes of them are one single word. The
// string must stay as it was, with no partial copy of the long word.
TEST_P(LeggiParolaTroppoLunga, SiFermaELasciaLaParola)
{
    std::istringstream ingresso(GetParam().contenuto);
    std::string parola = "prima";
    EXPECT_EQ(leggi_parola(ingresso, GetParam().num_parola, parola), lettura::troppo_lunga);
    EXPECT_EQ(parola, "prima");
}

// Ogni posizione rispetto ai blocchi di lettura: dall'inizio del file, dopo un bianco a meta'
// blocco, subito dopo la fine di un blocco.
INSTANTIATE_TEST_SUITE_P(
    Dizionari, LeggiParolaTroppoLunga,
    testing::Values(
        parola_senza_fine{"quella_cercata", troppo_lunga + "\n", 1},
        parola_senza_fine{"una_da_saltare", "a " + troppo_lunga + " b c", 3},
        parola_senza_fine{"l_ultima_oltre_la_fine", "a b " + troppo_lunga, 9},
        parola_senza_fine{"dopo_un_blocco_intero", std::string(65536, ' ') + troppo_lunga, 1},
        parola_senza_fine{"da_meta_blocco", std::string(1000, '\n') + troppo_lunga + " x", 2},
        parola_senza_fine{"tre_mebibyte_di_zeri", std::string(3 << 20, '\0'), 1},
        parola_senza_fine{"molto_piu_lunga", "a\n" + std::string(5 << 20, 'z') + "\n", 60448}),
    [](const testing::TestParamInfo<parola_senza_fine>& info) {
        return std::string(info.param.nome);
    });

// Un file che non finisce mai, fatto di `motivo` ripetuto (di solito un byte non bianco);
// conta quanto ne e' stato letto.
class senza_fine : public std::streambuf {
public:
    explicit senza_fine(std::string motivo = "x") : motivo_(std::move(motivo)) {}
    std::size_t letti() const { return letti_; }

protected:
    // The stream calls this when its buffer is used up. It refills the whole block and never
    // reports an end of file, so a reader stops only by its own limit.
    int_type underflow() override
    {
        for (std::size_t i = 0; i < blocco_.size(); ++i) {
            // The index goes on from the bytes already supplied, so the motif is not broken where
            // blocks meet. With "ab\n" the second block starts at 4096 % 3 = 1, that is with 'b',
            // right after the 'a' that closed the first.
            blocco_[i] = motivo_[(letti_ + i) % motivo_.size()];
        }
        setg(blocco_.data(), blocco_.data(), blocco_.data() + blocco_.size());
        // It must come after the fill, which uses the old value as its offset. The count grows by
        // 4096 at a time, so it measures what was supplied and may exceed what the reader really
        // used.
        letti_ += blocco_.size();
        // The byte is returned without being consumed, as the contract of underflow asks; the
        // conversion keeps a byte of value 255 from being taken for the end of file.
        return traits_type::to_int_type(blocco_[0]);
    }

private:
    std::string motivo_;
    std::array<char, 4096> blocco_{};
    std::size_t letti_ = 0;
};

TEST(LeggiParolaSenzaFine, SiFermaPocoDopoIlMassimo)
{
    senza_fine sorgente;
    std::istream ingresso(&sorgente);
    std::string parola = "prima";
    EXPECT_EQ(leggi_parola(ingresso, 1, parola), lettura::troppo_lunga);
    EXPECT_EQ(parola, "prima");
    // More than the limit has to be read before a word can be called too long. The upper bound
    // allows 1 << 17 = 131072 bytes beyond it, two blocks of 64 KiB, so a reader that goes on well
    // past the limit fails.
    EXPECT_GT(sorgente.letti(), parola_massima);
    EXPECT_LE(sorgente.letti(), parola_massima + (std::size_t{1} << 17));
}

// Le parole del giocatore si contano fino al massimo, poi basta: un file senza fine di parole
// (/dev/urandom) non tiene fermo il gioco.
TEST(ContaParoleSenzaFine, SiFermaAlMassimoDelleParoleDelGiocatore)
{
    // Three bytes per word, two letters and a newline, which is where the factor 3 in the last
    // check comes from. The slack is again two blocks of 64 KiB.
    senza_fine sorgente("ab\n");
    std::istream ingresso(&sorgente);
    std::size_t quante = 0;
    // Reaching the maximum is not an error: the outcome is the same as for a list that ends, and
    // the count stops exactly at the limit.
    EXPECT_EQ(conta_parole(ingresso, quante), lettura::trovata);
    EXPECT_EQ(quante, parole_del_giocatore_massime);
    EXPECT_LE(sorgente.letti(), 3 * parole_del_giocatore_massime + (std::size_t{1} << 17));
}

// A row for a read that breaks: guasto is the position of the fault in the contents. In the
// ten-word list, 9 falls inside "tre", which takes bytes 8 to 10, and 14 inside "quattro", which
// takes 12 to 18.
struct lettura_guasta {
    const char* nome;
    std::string contenuto;
    std::size_t guasto;
    int num_parola;
};

void PrintTo(const lettura_guasta& valore, std::ostream* os)
{
    *os << valore.nome;
}

class LeggiParolaConErroreDiLettura : public testing::TestWithParam<lettura_guasta> {};

// A broken read must not pass for a short file. If it did, a number beyond the end would quietly
// give the last word read before the fault, perhaps cut in half; the row with number 25 and the
// fault at the very end checks just this.
TEST_P(LeggiParolaConErroreDiLettura, NonEUnaFineDelFile)
{
    const lettura_guasta& caso = GetParam();
    {
        // Senza il guasto lo stesso file si legge: e' proprio l'errore a cambiare l'esito.
        guasto_a intero(caso.contenuto, std::string::npos);
        std::istream ingresso(&intero);
        std::string parola;
        // A fatal check: if the healthy text could not be read, the result of the broken one would
        // prove nothing.
        ASSERT_EQ(leggi_parola(ingresso, caso.num_parola, parola), lettura::trovata);
    }
    guasto_a sorgente(caso.contenuto, caso.guasto);
    std::istream ingresso(&sorgente);
    std::string parola = "prima";
    EXPECT_EQ(leggi_parola(ingresso, caso.num_parola, parola), lettura::illeggibile);
    // What was gathered before the fault must not reach the caller, even when the fault falls in
    // the middle of the requested word.
    EXPECT_EQ(parola, "prima");
}

// Il guasto in ogni punto che conta rispetto alle parole e ai blocchi di lettura da 64 KiB.
INSTANTIATE_TEST_SUITE_P(
    Punti, LeggiParolaConErroreDiLettura,
    testing::Values(lettura_guasta{"subito", dieci, 0, 1},
                    lettura_guasta{"prima_della_prima_parola", "\n\n   uno due", 3, 1},
                    lettura_guasta{"dentro_la_parola_estratta", dieci, 9, 3},
                    lettura_guasta{"dentro_una_parola_saltata", dieci, 14, 7},
                    lettura_guasta{"alla_fine_del_file", dieci, dieci.size(), 25},
                    lettura_guasta{"confine_dei_blocchi", a_cavallo, 65536, 1},
                    lettura_guasta{"dopo_il_confine", a_cavallo, 65536 + 3, 1},
                    lettura_guasta{"dopo_64_kib", dizionario_numerato(), 65536 + 100, 60448},
                    lettura_guasta{"nel_terzo_blocco", dizionario_numerato(), 2 * 65536 + 7,
                                   30000}),
    [](const testing::TestParamInfo<lettura_guasta>& info) {
        return std::string(info.param.nome);
    });

class EstraiParola : public testing::Test {
protected:
    cartella_temporanea cartella;
};

// The number is drawn from 1 to 60448 whatever the size of the list and comes back as drawn, not
// reduced to the single word there is; the word is then the last one, by the rule for numbers past
// the end. The blanks and the carriage return around it must not end up in it.
TEST_F(EstraiParola, UnaSolaParolaQualunqueSiaIlNumero)
{
    cartella.scrivi("vocab_IT.diz", "\r\n  unica\r\n");
    dentro_cartella dentro(cartella.percorso());
    uscita_catturata cattura;
    std::string parola;
    int num_parola = 0;
    ASSERT_TRUE(estrai_parola(parola, num_parola, 1'765'000'000));
    EXPECT_EQ(parola, "unica");
    EXPECT_EQ(num_parola, static_cast<int>(std::mt19937(1'765'000'000)() % 60448) + 1);
    // The stream is shared with the program, so it must be closed on return, ready for the next
    // extraction; on success nothing is written either.
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(cattura.testo(), "");
}

// Ogni secondo sceglie la parola del primo numero del generatore seminato con quel secondo.
TEST_F(EstraiParola, GiocaLaParolaDelNumeroEstrattoPerQuelSecondo)
{
    cartella.scrivi("vocab_IT.diz", dizionario_numerato());
    dentro_cartella dentro(cartella.percorso());
    uscita_catturata cattura;
    // The values go from 0 to 4294967295, the largest that fits the 32-bit seed. Two neighbouring
    // seconds are included to check that each one is used in full as a seed.
    for (const std::time_t secondi : {std::time_t{0}, std::time_t{1}, std::time_t{1'765'000'000},
                                      std::time_t{1'765'000'001}, std::time_t{4'294'967'295}}) {
        const int atteso =
            static_cast<int>(std::mt19937(static_cast<std::uint32_t>(secondi))() % 60448) + 1;
        std::string parola;
        int num_parola = 0;
        ASSERT_TRUE(estrai_parola(parola, num_parola, secondi));
        EXPECT_EQ(num_parola, atteso) << secondi;
        // This relies on the numbered dictionary having word n in position n, so a slip of one in
        // the draw or in the count shows up as a different word.
        EXPECT_EQ(parola, parola_numero(atteso)) << secondi;
    }
}

// The function prepares the folder and is a plain pointer, so the lambdas in the table must
// capture nothing. The message is only the part after the file name; the test adds the common
// beginning and the prompt.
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

// Each failure must return false, write its own reason followed by the prompt, and leave the
// shared stream closed. The whole output is compared, so an extra or a missing line fails as well.
TEST_P(EstraiParolaSenzaDizionario, LoDiceEAspetta)
{
    cartella_temporanea cartella;
    GetParam().prepara(cartella);
    dentro_cartella dentro(cartella.percorso());
    uscita_catturata cattura;
    std::string parola = "prima";
    int num_parola = 0;
    EXPECT_FALSE(estrai_parola(parola, num_parola, 0));
    EXPECT_EQ(cattura.testo(), "File dizionario ./vocab_IT.diz" + GetParam().messaggio +
                                   "\nPremere un tasto per continuare . . . \n");
    EXPECT_FALSE(file.is_open());
}

// The long word comes second, so it is met only if the number drawn is at least 2: second 0 gives
// 26733, far past the end. A directory with the right name gets the same message as a missing
// file.
INSTANTIATE_TEST_SUITE_P(
    Casi, EstraiParolaSenzaDizionario,
    testing::Values(
        dizionario_inservibile{"mancante", [](const cartella_temporanea&) {}, " non presente!!!"},
        dizionario_inservibile{"vuoto",
                               [](const cartella_temporanea& c) { c.scrivi("vocab_IT.diz", ""); },
                               " non contiene parole!!!"},
        dizionario_inservibile{"una_cartella",
                               [](const cartella_temporanea& c) {
                                   std::filesystem::create_directory(c.percorso() / "vocab_IT.diz");
                               },
                               " non presente!!!"},
        dizionario_inservibile{
            "parola_troppo_lunga",
            [](const cartella_temporanea& c) { c.scrivi("vocab_IT.diz", "a " + troppo_lunga); },
            " contiene una parola troppo lunga!!!"},
        // Una parola che comincia con un byte zero finisce li': non resta niente da giocare.
        dizionario_inservibile{
            "parola_di_soli_zeri",
            [](const cartella_temporanea& c) { c.scrivi("vocab_IT.diz", "\0\0\0\n"s); },
            " contiene una parola guasta!!!"},
        dizionario_inservibile{
            "parola_che_comincia_con_zero",
            [](const cartella_temporanea& c) { c.scrivi("vocab_IT.diz", "\0casa\n"s); },
            " contiene una parola guasta!!!"}),
    [](const testing::TestParamInfo<dizionario_inservibile>& info) {
        return std::string(info.param.nome);
    });

// La parola estratta finisce al suo primo byte zero, come una stringa del C.
TEST_F(EstraiParola, LaParolaFinisceAlPrimoByteZero)
{
    // The reader returns all four bytes, zero included; the cut to "ca" belongs to the extraction.
    // What is left is not empty, so the word is playable and no message appears.
    cartella.scrivi("vocab_IT.diz", "ca\0a\n"s);
    dentro_cartella dentro(cartella.percorso());
    uscita_catturata cattura;
    std::string parola;
    int num_parola = 0;
    ASSERT_TRUE(estrai_parola(parola, num_parola, 0));
    EXPECT_EQ(parola, "ca");
    EXPECT_EQ(cattura.testo(), "");
}

// Nothing of the first failure may remain in the shared stream or be remembered: the second call,
// in the same process and with the same second, must open the file that has appeared in the
// meantime.
TEST_F(EstraiParola, DopoUnDizionarioMancanteLeggeQuelloNuovo)
{
    dentro_cartella dentro(cartella.percorso());
    uscita_catturata cattura;
    std::string parola;
    int num_parola = 0;
    ASSERT_FALSE(estrai_parola(parola, num_parola, 0));
    cartella.scrivi("vocab_IT.diz", "nuova\n");
    ASSERT_TRUE(estrai_parola(parola, num_parola, 0));
    EXPECT_EQ(parola, "nuova");
}

}  // namespace
