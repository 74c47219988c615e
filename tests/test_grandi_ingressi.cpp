// Ingressi enormi o senza senso: il programma li consuma fino in fondo o li rifiuta presto,
// finisce, e la sua memoria non cresce con l'ingresso ne' con il dizionario.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "cartella_temporanea.h"
#include "processo.h"

namespace {

constexpr long margine_kib = 2048;

// AddressSanitizer tiene da parte la memoria liberata (la quarantena) e ne fa crescere il
// picco con il numero di partite: la memoria si misura solo nelle compilazioni normali.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoria_misurabile = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memoria_misurabile = false;
#else
constexpr bool memoria_misurabile = true;
#endif
#else
constexpr bool memoria_misurabile = true;
#endif
// Solo per accorgersi di un programma appeso: i build con i sanitizer sono lenti.
constexpr double secondi_massimi = 600;

// Quante volte `cercato` compare in `testo`.
std::size_t conta(const std::string& testo, const std::string& cercato)
{
    std::size_t volte = 0;
    for (std::size_t p = testo.find(cercato); p != std::string::npos;
         p = testo.find(cercato, p + 1)) {
        ++volte;
    }
    return volte;
}

class GrandiIngressi : public testing::Test {
protected:
    void SetUp() override
    {
        cartella.scrivi("vocab_IT.diz", "casa\n");
        riferimento = avvia(cartella.percorso(), "c a s n");
        ASSERT_EQ(riferimento.stato, 0);
    }

    // Controlla che l'esecuzione sia finita con lo stato dato, senza errori, senza appendersi
    // e con la memoria di una partita normale piu' `in_piu_kib`.
    void controlla(const esecuzione& e, int stato, long in_piu_kib = 0) const
    {
        EXPECT_EQ(e.stato, stato);
        EXPECT_EQ(e.errori, "");
        EXPECT_LT(e.secondi, secondi_massimi);
        if (memoria_misurabile) {
            EXPECT_LE(e.memoria_kib, riferimento.memoria_kib + margine_kib + in_piu_kib)
                << "riferimento " << riferimento.memoria_kib << " KiB";
        }
        RecordProperty("memoria_kib", std::to_string(e.memoria_kib));
    }

    std::filesystem::path ingresso() const { return cartella.percorso() / "ingresso"; }

    cartella_temporanea cartella;
    esecuzione riferimento;
    std::mt19937 caso{2026};
};

// Dieci MiB di partite vinte una dopo l'altra, con lunghi tratti di bianchi fra le mosse:
// il programma deve leggerli fino all'ultima mossa e giocare tutte le partite.
TEST_F(GrandiIngressi, DieciMegabyteDiPartiteVinteLettiFinoInFondo)
{
    const std::string bianchi = " \t\n\r\v\f";
    std::size_t partite = 0;
    {
        std::ofstream f(ingresso(), std::ios::binary);
        std::size_t scritti = 0;
        while (scritti < (std::size_t{10} << 20)) {
            for (const char mossa : std::string("cass")) {
                f.put(mossa);
                for (int i = 0; i < 4000; ++i) {
                    f.put(bianchi[caso() % bianchi.size()]);
                }
                scritti += 4001;
            }
            ++partite;
        }
        f << "c a s n";
        ++partite;
    }
    ASSERT_GE(std::filesystem::file_size(ingresso()), std::uintmax_t{10} << 20);
    const esecuzione e = avvia_da_file(cartella.percorso(), ingresso());
    controlla(e, 0);
    EXPECT_EQ(conta(e.uscita, "|Hai vinto!!!|"), partite);
    EXPECT_EQ(conta(e.uscita, "Ancora?"), partite);
}

TEST_F(GrandiIngressi, UnTurnoSenzaFineDiRichiesteERifiuti)
{
    // Un milione di "|", zeri e lettere gia' accettate: la partita resta al secondo turno.
    constexpr int ripetizioni = 1 << 20;
    {
        std::ofstream f(ingresso(), std::ios::binary);
        f << 'a';
        const std::string ripetuti("|\0a", 3);
        for (int i = 0; i < ripetizioni; ++i) {
            f << ripetuti[caso() % ripetuti.size()];
        }
        f << "cs n";
    }
    const esecuzione e = avvia_da_file(cartella.percorso(), ingresso(), {}, true);
    controlla(e, 0);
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
    controlla(avvia_da_file(cartella.percorso(), ingresso(), {}, true), 0);
}

// Dizionari fatti di una sola "parola" senza fine: il programma la rifiuta dopo circa 1 MiB,
// con al piu' 1 MiB di memoria in piu'.
class ParolaSenzaFine : public GrandiIngressi, public testing::WithParamInterface<const char*> {};

TEST_P(ParolaSenzaFine, RifiutaIlDizionarioConStatoUno)
{
    const std::filesystem::path dizionario = cartella.percorso() / "vocab_IT.diz";
    std::filesystem::remove(dizionario);
    const std::string tipo = GetParam();
    if (tipo == "zeri_senza_fine") {
        std::filesystem::create_symlink("/dev/zero", dizionario);
    } else {
        // Quattro GiB di zeri, in un file sparso che non occupa il disco.
        std::ofstream(dizionario, std::ios::binary).put('x');
        std::filesystem::resize_file(dizionario, std::uintmax_t{4} << 30);
    }
    cartella.scrivi("ingresso", "c a s n");
    const esecuzione e = avvia_da_file(cartella.percorso(), ingresso());
    controlla(e, 1, 1024);
    EXPECT_NE(e.uscita.find("File dizionario ./vocab_IT.diz contiene una parola troppo lunga!!!\n"
                            "Premere un tasto per continuare . . . \n"),
              std::string::npos)
        << e.uscita;
}

INSTANTIATE_TEST_SUITE_P(Dizionari, ParolaSenzaFine,
                         testing::Values("zeri_senza_fine", "quattro_gibibyte_senza_bianchi"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
