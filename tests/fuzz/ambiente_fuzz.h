// Quello che serve ai due fuzzer: una cartella di lavoro tutta loro, nessun terminale da
// aspettare e un'uscita che butta via tutto.
#ifndef AMBIENTE_FUZZ_H
#define AMBIENTE_FUZZ_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>

// Un buffer che accetta e scarta tutto.
class buffer_nullo : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline buffer_nullo scarico;

// Porta il processo in una cartella temporanea nuova e lo stdin su /dev/null.
inline void prepara_ambiente()
{
    std::string modello =
        (std::filesystem::temp_directory_path() / "impiccato-fuzz-XXXXXX").string();
    if (mkdtemp(modello.data()) == nullptr) {
        std::abort();
    }
    std::filesystem::current_path(modello);
    const int nulla = open("/dev/null", O_RDONLY);
    if (nulla < 0 || dup2(nulla, STDIN_FILENO) < 0) {
        std::abort();
    }
    close(nulla);
    std::cout.rdbuf(&scarico);
}

// Gioca con i byte dati come standard input; restituisce lo stato d'uscita del gioco.
inline int gioca_con(const std::string& ingresso)
{
    std::stringbuf buffer(ingresso, std::ios::in);
    std::streambuf* precedente = std::cin.rdbuf(&buffer);
    std::cin.clear();
    std::cout.clear();
    const int stato = gioca();
    std::cin.rdbuf(precedente);
    return stato;
}

#endif
