// Il dizionario distribuito: il formato che il gioco si aspetta e nessuna parolaccia.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "impiccato.h"
#include "processo.h"

namespace {

// Checks the shipped dictionary in two steps: the fixture reloads the file before each test,
// keeping both the raw text and its lines, and the tests then examine one or the other. Raw text
// is needed for line endings, because splitting drops each '\n' and gives the same lines whether
// or not the last one is terminated. The banned-word test also expands each listed word into
// inflected forms and looks for each as a whole dictionary entry.
std::vector<std::string> righe(const std::string& testo)
{
    std::vector<std::string> tutte;
    std::istringstream flusso(testo);
    for (std::string riga; std::getline(flusso, riga);) {
        tutte.push_back(riga);
    }
    return tutte;
}

class Vocabolario : public testing::Test {
protected:
    void SetUp() override
    {
        contenuto = leggi_file(DIZIONARIO_DISTRIBUITO);
        parole = righe(contenuto);
    }
    std::string contenuto;
    std::vector<std::string> parole;
};

TEST_F(Vocabolario, HaUnaParolaPerOgniNumeroEstraibile)
{
    EXPECT_EQ(parole.size(), static_cast<std::size_t>(parole_estraibili));
    // Must stop the test here, since back() is undefined on an empty string.
    ASSERT_FALSE(contenuto.empty());
    EXPECT_EQ(contenuto.back(), '\n');
    EXPECT_EQ(contenuto.find('\r'), std::string::npos) << "solo LF come fine riga";
}

// Solo lettere minuscole da a a z: ogni parola si indovina con i tasti che il giocatore ha.
TEST_F(Vocabolario, ParoleDaQuattroAVentinoveLettereMinuscole)
{
    const std::regex valida("[a-z]{4,29}");
    for (const std::string& parola : parole) {
        ASSERT_TRUE(std::regex_match(parola, valida)) << "'" << parola << "'";
    }
}

TEST_F(Vocabolario, ParoleDiverseInOrdine)
{
    EXPECT_TRUE(std::is_sorted(parole.begin(), parole.end()));
    // Comparing neighbours finds every duplicate only when the list is sorted, as checked just
    // above.
    EXPECT_EQ(std::adjacent_find(parole.begin(), parole.end()), parole.end())
        << "una parola ripetuta";
}

// Le forme di una parolaccia: il femminile e i plurali (stronzo: stronza, stronzi, stronze).
std::set<std::string> forme(const std::string& parola)
{
    // The word must not be empty, because back() needs a last character; the caller skips blank
    // lines.
    const std::string radice = parola.substr(0, parola.size() - 1);
    const char finale = parola.back();
    const bool dura = radice.ends_with('c') || radice.ends_with('g');
    std::set<std::string> tutte{parola};
    if (finale == 'o') {
        tutte.insert({radice + "a", radice + "i", radice + "e"});
        if (dura) {
            // A stem in c or g gets both spellings: "porco" gives porci and porce, but also porchi
            // and porche. Forms that don't exist in Italian simply match nothing.
            tutte.insert({radice + "hi", radice + "he"});
        }
    } else if (finale == 'a') {
        tutte.insert(dura ? radice + "he" : radice + "e");
    } else if (finale == 'e') {
        tutte.insert(radice + "i");
        if (radice.ends_with("on")) {
            // For "buffone" the stem "buffon" gives buffoni and buffona; the feminine plural
            // equals the original word, so the set keeps one copy.
            tutte.insert({radice + "a", radice + "e"});
        }
    }
    return tutte;
}

TEST_F(Vocabolario, NessunaParolacciaNeLeSueForme)
{
    std::vector<std::string> lista;
    for (const std::string& riga : righe(leggi_file(PAROLACCE))) {
        if (!riga.empty() && riga[0] != '#') {
            lista.push_back(riga);
        }
    }
    // With an empty list the loops below would check nothing and the test would pass.
    ASSERT_GT(lista.size(), 80U) << "la lista delle parolacce non si e' letta";
    const std::set<std::string> presenti(parole.begin(), parole.end());
    for (const std::string& parolaccia : lista) {
        for (const std::string& forma : forme(parolaccia)) {
            EXPECT_EQ(presenti.count(forma), 0U) << forma << " (da " << parolaccia << ")";
        }
    }
}

}  // namespace
