// Ingressi enormi o senza senso: il programma finisce in un tempo limitato e la sua memoria
// non cresce con l'ingresso ne' con il dizionario.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "cartella_temporanea.h"
#include "processo.h"

namespace {

constexpr long margine_kib = 2048;

class GrandiIngressi : public testing::Test {
protected:
    void SetUp() override
    {
        cartella.scrivi("vocab_IT.diz", "casa\n");
        riferimento = avvia(cartella.percorso(), "c a s n");
        ASSERT_EQ(riferimento.stato, 0);
    }

    // Controlla che l'esecuzione sia finita bene, in tempo e senza memoria in piu'.
    void controlla(const esecuzione& e, int stato, double secondi_massimi)
    {
        EXPECT_EQ(e.stato, stato);
        EXPECT_EQ(e.errori, "");
        EXPECT_LT(e.secondi, secondi_massimi);
        EXPECT_LE(e.memoria_kib, riferimento.memoria_kib + margine_kib)
            << "riferimento " << riferimento.memoria_kib << " KiB";
        RecordProperty("memoria_kib", std::to_string(e.memoria_kib));
    }

    cartella_temporanea cartella;
    esecuzione riferimento;
    std::mt19937 caso{2026};
};

TEST_F(GrandiIngressi, DieciMegabyteDiByteCasuali)
{
    {
        std::ofstream ingresso(cartella.percorso() / "ingresso", std::ios::binary);
        for (int i = 0; i < (10 << 20); ++i) {
            ingresso.put(static_cast<char>(caso()));
        }
    }
    controlla(avvia_da_file(cartella.percorso(), cartella.percorso() / "ingresso", {}, true), 0,
              10);
}

TEST_F(GrandiIngressi, UnTurnoSenzaFineDiRichiesteERifiuti)
{
    // Un milione di "|", zeri e lettere gia' accettate: la partita resta al secondo turno.
    {
        std::ofstream ingresso(cartella.percorso() / "ingresso", std::ios::binary);
        ingresso << 'a';
        const std::string ripetuti("|\0a", 3);
        for (int i = 0; i < (1 << 20); ++i) {
            ingresso << ripetuti[caso() % ripetuti.size()];
        }
        ingresso << "cs n";
    }
    controlla(avvia_da_file(cartella.percorso(), cartella.percorso() / "ingresso", {}, true), 0,
              60);
}

TEST_F(GrandiIngressi, DizionarioDiUnMilioneDiParoleConSpazzatura)
{
    {
        std::ofstream dizionario(cartella.percorso() / "vocab_IT.diz", std::ios::binary);
        for (int i = 0; i < 1000000; ++i) {
            const std::size_t lunghezza = caso() % 1000 == 0 ? 50000 : caso() % 40 + 1;
            for (std::size_t c = 0; c < lunghezza; ++c) {
                dizionario.put(static_cast<char>(caso() % 255 + 1));
            }
            dizionario.put("\n \r\t"[caso() % 4]);
        }
    }
    cartella.scrivi("ingresso", "e a i o u n r t l s c d p m n");
    controlla(avvia_da_file(cartella.percorso(), cartella.percorso() / "ingresso", {}, true), 0,
              10);
}

}  // namespace
