// Quanto costa l'estrazione piu' lunga: la parola 60448 del dizionario distribuito, contro la
// semplice lettura dei byte del file (il limite) e contro la lettura con l'operatore >>.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "impiccato.h"

namespace {

// a) l'estrazione vera: apre `file` su `percorso`, legge fino alla parola, chiude.
void estrazione_peggiore(benchmark::State& stato)
{
    std::string parola;
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): il ciclo di Google Benchmark
    for (auto _ : stato) {
        apri_dizionario();
        leggi_parola(file, parole_estraibili, parola);
        file.close();
        benchmark::DoNotOptimize(parola.data());
    }
    stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(percorso)));
}

// b) il limite: gli stessi byte portati in memoria a blocchi, senza guardarli.
void lettura_nuda(benchmark::State& stato)
{
    std::array<char, 1 << 16> blocco{};
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): il ciclo di Google Benchmark
    for (auto _ : stato) {
        std::ifstream f(percorso, std::ios::binary);
        while (f.read(blocco.data(), blocco.size()) || f.gcount() > 0) {
            benchmark::DoNotOptimize(blocco.data());
        }
    }
    stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(percorso)));
}

// c) la lettura piu' semplice: >> in una stringa, parola dopo parola.
void lettura_con_operatore(benchmark::State& stato)
{
    std::string parola;
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): il ciclo di Google Benchmark
    for (auto _ : stato) {
        std::ifstream f(percorso);
        for (int i = 0; i < parole_estraibili && f >> parola; ++i) {
        }
        benchmark::DoNotOptimize(parola.data());
    }
    stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(percorso)));
}

BENCHMARK(estrazione_peggiore);
BENCHMARK(lettura_nuda);
BENCHMARK(lettura_con_operatore);

// Ricorda il tempo per iterazione di ogni prova, per i rapporti finali.
class registro_tempi : public benchmark::ConsoleReporter {
public:
    registro_tempi() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& prove) override
    {
        for (const Run& prova : prove) {
            // Con le ripetizioni conta la mediana, altrimenti l'unica misura.
            const bool mediana =
                prova.run_type == Run::RT_Aggregate && prova.aggregate_name == "median";
            if (mediana || (prova.run_type == Run::RT_Iteration && prova.iterations > 0)) {
                tempi[prova.run_name.function_name] = prova.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(prove);
    }
    std::map<std::string, double> tempi;
};

}  // namespace

int main(int argc, char** argv)
{
    // Il dizionario distribuito, nella cartella di lavoro come per il gioco.
    std::filesystem::current_path(CARTELLA_DIZIONARIO);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registro_tempi registro;
    benchmark::RunSpecifiedBenchmarks(&registro);
    const double a = registro.tempi["estrazione_peggiore"];
    const double b = registro.tempi["lettura_nuda"];
    const double c = registro.tempi["lettura_con_operatore"];
    if (a > 0 && b > 0 && c > 0) {
        std::printf("a/b (estrazione / lettura nuda):      %.2f  (obiettivo: al piu' 2)\n", a / b);
        std::printf("c/a (operatore >> / estrazione):      %.2f  (obiettivo: almeno 10)\n", c / a);
    }
    benchmark::Shutdown();
    return 0;
}
