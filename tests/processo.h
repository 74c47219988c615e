// Avvia il programma vero in un processo a parte, con standard input, output ed error su file.
#ifndef PROCESSO_H
#define PROCESSO_H

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

inline std::string leggi_file(const std::filesystem::path& percorso)
{
    std::ifstream f(percorso, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Il dialogo dalla prima riga della partita in poi, senza i numeri d'avvio che cambiano.
inline std::string dalla_partita(const std::string& uscita)
{
    const std::size_t inizio = uscita.find("La parola e' di ");
    return inizio == std::string::npos ? "<nessuna partita>" + uscita : uscita.substr(inizio);
}

struct esecuzione {
    std::string uscita;
    std::string errori;
    int stato = -1;  // -1 se il processo non e' finito da solo
    double secondi = 0;
    long memoria_kib = 0;              // il picco della memoria residente
    double secondi_di_processore = 0;  // del figlio, utente e sistema: un'attesa non ne consuma
};

// Avvia il programma nella cartella data, senza passare da una shell, con lo standard input
// preparato nel figlio da `prepara_ingresso` prima di exec (se non ci riesce, esce con 127).
// Con `scarta_uscita` lo standard output va su /dev/null e non viene letto.
// Il picco di memoria misurato e' almeno quello di questo processo, che il figlio eredita fino
// a exec: i dati grandi vanno scritti su file, non tenuti in memoria.
inline esecuzione avvia_con_ingresso(const std::filesystem::path& cartella,
                                     const std::function<void()>& prepara_ingresso,
                                     const std::vector<std::string>& argomenti = {},
                                     bool scarta_uscita = false)
{
    namespace fs = std::filesystem;
    const fs::path file_uscita = scarta_uscita ? fs::path("/dev/null") : cartella / ".uscita";
    const fs::path file_errori = cartella / ".errori";

    std::vector<std::string> parametri{IMPICCATO_ESEGUIBILE};
    parametri.insert(parametri.end(), argomenti.begin(), argomenti.end());
    std::vector<char*> argv;
    argv.reserve(parametri.size() + 1);
    for (std::string& p : parametri) {
        argv.push_back(p.data());
    }
    argv.push_back(nullptr);

    const auto inizio = std::chrono::steady_clock::now();
    const pid_t figlio = fork();
    if (figlio == 0) {
        prepara_ingresso();
        const int out = open(file_uscita.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(file_errori.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || chdir(cartella.c_str()) != 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(err, STDERR_FILENO) < 0) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    esecuzione risultato;
    int stato = 0;
    rusage uso{};
    if (figlio > 0 && wait4(figlio, &stato, 0, &uso) == figlio && WIFEXITED(stato)) {
        risultato.stato = WEXITSTATUS(stato);
    }
    risultato.secondi =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
    risultato.memoria_kib = uso.ru_maxrss;
    risultato.secondi_di_processore =
        static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
        static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
    if (!scarta_uscita) {
        risultato.uscita = leggi_file(file_uscita);
        fs::remove(file_uscita);
    }
    risultato.errori = leggi_file(file_errori);
    fs::remove(file_errori);
    return risultato;
}

// Avvia il programma nella cartella data, senza argomenti, con `ingresso`, `uscita` ed `errori`
// al posto dei suoi standard input, output ed error (-1: quello di questo processo); nel
// figlio chiude i descrittori `da_chiudere` e per ultimo, prima di exec, chiama `prepara`.
// Restituisce il pid del figlio, -1 se fork non riesce; se il figlio non arriva a exec, esce
// con 127.
inline pid_t avvia_con_descrittori(const std::filesystem::path& cartella, int ingresso, int uscita,
                                   int errori, std::initializer_list<int> da_chiudere = {},
                                   const std::function<void()>& prepara = {})
{
    const pid_t figlio = fork();
    if (figlio != 0) {
        return figlio;
    }
    if ((ingresso >= 0 && dup2(ingresso, STDIN_FILENO) < 0) ||
        (uscita >= 0 && dup2(uscita, STDOUT_FILENO) < 0) ||
        (errori >= 0 && dup2(errori, STDERR_FILENO) < 0) || chdir(cartella.c_str()) != 0) {
        _exit(127);
    }
    for (const int d : da_chiudere) {
        close(d);
    }
    if (prepara) {
        prepara();
    }
    execl(IMPICCATO_ESEGUIBILE, IMPICCATO_ESEGUIBILE, nullptr);
    _exit(127);
}

// Nel figlio: mette al posto dello standard input il file aperto con `modo`, o esce con 127.
inline void ingresso_da(const std::filesystem::path& percorso, int modo)
{
    const int in = open(percorso.c_str(), modo);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0) {
        _exit(127);
    }
}

// Come avvia_con_ingresso, con lo standard input letto dal file dato.
inline esecuzione avvia_da_file(const std::filesystem::path& cartella,
                                const std::filesystem::path& file_ingresso,
                                const std::vector<std::string>& argomenti = {},
                                bool scarta_uscita = false)
{
    return avvia_con_ingresso(
        cartella, [&file_ingresso] { ingresso_da(file_ingresso, O_RDONLY); }, argomenti,
        scarta_uscita);
}

// Come avvia_da_file, con l'ingresso dato come testo.
inline esecuzione avvia(const std::filesystem::path& cartella, const std::string& ingresso,
                        const std::vector<std::string>& argomenti = {})
{
    const std::filesystem::path file_ingresso = cartella / ".ingresso";
    std::ofstream(file_ingresso, std::ios::binary) << ingresso;
    esecuzione risultato = avvia_da_file(cartella, file_ingresso, argomenti);
    std::filesystem::remove(file_ingresso);
    return risultato;
}

#endif
