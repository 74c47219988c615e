// Dialoghi interi: ogni cartella di dialoghi/ ha l'ingresso del giocatore, la trascrizione
// attesa dopo i venti numeri iniziali, lo stato d'uscita (se non e' 0), gli argomenti della
// riga di comando (se ce ne sono, uno per riga) e i file della cartella di lavoro (di solito
// il dizionario, se c'e').
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cartella_temporanea.h"
#include "impiccato.h"
#include "processo.h"
#include "uscita_catturata.h"

namespace {

namespace fs = std::filesystem;

// La riga d'avvio: venti numeri da 1 a 60448, ciascuno seguito da due spazi.
// Restituisce quello che viene dopo, o un testo che lo dice se la riga non e' giusta.
std::string dopo_i_numeri(const std::string& uscita)
{
    static const std::regex numeri("^(?:([1-9][0-9]{0,4})  ){20}");
    std::smatch trovati;
    if (!std::regex_search(uscita, trovati, numeri)) {
        return "<riga d'avvio mancante>" + uscita;
    }
    std::istringstream elenco(trovati.str());
    int numero = 0;
    while (elenco >> numero) {
        if (numero < 1 || numero > parole_estraibili) {
            return "<numero fuori scala: " + std::to_string(numero) + ">" + uscita;
        }
    }
    return trovati.suffix();
}

struct dialogo {
    std::string nome;
    std::string ingresso;
    std::string attesa;
    int stato = 0;
    std::vector<std::string> argomenti;
    std::vector<std::pair<std::string, std::string>> file;  // nome e contenuto
};

// I file di una cartella di dialogo che non vanno nella cartella di lavoro.
bool del_dialogo(const std::string& nome)
{
    return nome == "ingresso" || nome == "uscita" || nome == "stato" || nome == "argomenti";
}

void PrintTo(const dialogo& valore, std::ostream* os)
{
    *os << valore.nome;
}

std::vector<dialogo> dialoghi()
{
    std::vector<dialogo> tutti;
    for (const fs::directory_entry& voce : fs::directory_iterator(CARTELLA_DIALOGHI)) {
        const fs::path& c = voce.path();
        dialogo d;
        d.nome = c.filename().string();
        d.ingresso = leggi_file(c / "ingresso");
        d.attesa = leggi_file(c / "uscita");
        if (fs::exists(c / "stato")) {
            d.stato = std::stoi(leggi_file(c / "stato"));
        }
        std::istringstream argomenti(leggi_file(c / "argomenti"));
        for (std::string a; std::getline(argomenti, a);) {
            d.argomenti.push_back(a);
        }
        for (const fs::directory_entry& f : fs::directory_iterator(c)) {
            const std::string nome = f.path().filename().string();
            if (!del_dialogo(nome)) {
                d.file.emplace_back(nome, leggi_file(f.path()));
            }
        }
        tutti.push_back(d);
    }
    std::sort(tutti.begin(), tutti.end(),
              [](const dialogo& a, const dialogo& b) { return a.nome < b.nome; });
    return tutti;
}

class Dialogo : public testing::TestWithParam<dialogo> {
protected:
    void SetUp() override
    {
        for (const auto& [nome, contenuto] : GetParam().file) {
            cartella.scrivi(nome, contenuto);
        }
    }
    cartella_temporanea cartella;
};

TEST_P(Dialogo, IlProgrammaScriveLaTrascrizioneAttesa)
{
    const esecuzione e = avvia(cartella.percorso(), GetParam().ingresso, GetParam().argomenti);
    EXPECT_EQ(dopo_i_numeri(e.uscita), GetParam().attesa);
    EXPECT_EQ(e.stato, GetParam().stato);
    EXPECT_EQ(e.errori, "");
}

TEST_P(Dialogo, IlGiocoNelloStessoProcessoScriveLaStessaTrascrizione)
{
    dentro_cartella dentro(cartella.percorso());
    uscita_catturata cattura(GetParam().ingresso);
    std::vector<const char*> argomenti;
    for (const std::string& a : GetParam().argomenti) {
        argomenti.push_back(a.c_str());
    }
    const int stato = esegui_comando(argomenti);
    EXPECT_EQ(dopo_i_numeri(cattura.testo()), GetParam().attesa);
    EXPECT_EQ(stato, GetParam().stato);
}

INSTANTIATE_TEST_SUITE_P(Dialoghi, Dialogo, testing::ValuesIn(dialoghi()),
                         [](const testing::TestParamInfo<dialogo>& info) {
                             return info.param.nome;
                         });

TEST(Avvio, UnaCartellaAlPostoDelDizionarioFinisceConStatoUno)
{
    cartella_temporanea cartella;
    fs::create_directory(cartella.percorso() / "vocab_IT.diz");
    const esecuzione e = avvia(cartella.percorso(), "c\n");
    EXPECT_EQ(dopo_i_numeri(e.uscita), "File dizionario ./vocab_IT.diz non presente!!!\n"
                                       "Premere un tasto per continuare . . . \n");
    EXPECT_EQ(e.stato, 1);
    EXPECT_EQ(e.errori, "");
}

}  // namespace
