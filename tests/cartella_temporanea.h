// Una cartella temporanea che sparisce alla fine del test, con il suo contenuto.
#ifndef CARTELLA_TEMPORANEA_H
#define CARTELLA_TEMPORANEA_H

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

// MinGW ha dup, dup2, close e fileno in <io.h>, come POSIX in <unistd.h>.
#ifdef _WIN32
#include <io.h>
constexpr const char* dispositivo_nullo = "NUL";
#else
#include <unistd.h>
constexpr const char* dispositivo_nullo = "/dev/null";
#endif

class cartella_temporanea {
public:
    // create_directory crea la cartella solo se non c'era: un nome gia' preso si ritenta.
    cartella_temporanea()
    {
        std::random_device caso;
        for (int prova = 0; prova < 100; ++prova) {
            const std::filesystem::path nome =
                std::filesystem::temp_directory_path() / ("impiccato-" + std::to_string(caso()));
            if (std::filesystem::create_directory(nome)) {
                percorso_ = nome;
                return;
            }
        }
        throw std::runtime_error("nessuna cartella temporanea libera");
    }
    ~cartella_temporanea()
    {
        std::error_code ignorato;
        std::filesystem::remove_all(percorso_, ignorato);
    }
    cartella_temporanea(const cartella_temporanea&) = delete;
    cartella_temporanea& operator=(const cartella_temporanea&) = delete;
    cartella_temporanea(cartella_temporanea&&) = delete;
    cartella_temporanea& operator=(cartella_temporanea&&) = delete;

    const std::filesystem::path& percorso() const { return percorso_; }

    // Scrive un file nella cartella, byte per byte.
    void scrivi(const std::string& nome, const std::string& contenuto) const
    {
        std::ofstream f(percorso_ / nome, std::ios::binary);
        f << contenuto;
    }

private:
    std::filesystem::path percorso_;
};

// Per la durata di un test: la cartella di lavoro e' un'altra e lo standard input e' /dev/null,
// cosi' l'attesa del tasto non si ferma neppure lanciando i test da un terminale.
class dentro_cartella {
public:
    explicit dentro_cartella(const std::filesystem::path& cartella)
        : precedente_(std::filesystem::current_path()), ingresso_(dup(STDIN_FILENO))
    {
        std::filesystem::current_path(cartella);
        std::FILE* nulla = std::fopen(dispositivo_nullo, "r");
        if (nulla != nullptr) {
            dup2(fileno(nulla), STDIN_FILENO);
            static_cast<void>(std::fclose(nulla));  // aperto in sola lettura
        }
    }
    ~dentro_cartella()
    {
        std::error_code ignorato;
        std::filesystem::current_path(precedente_, ignorato);
        if (ingresso_ >= 0) {
            dup2(ingresso_, STDIN_FILENO);
            close(ingresso_);
        }
    }
    dentro_cartella(const dentro_cartella&) = delete;
    dentro_cartella& operator=(const dentro_cartella&) = delete;
    dentro_cartella(dentro_cartella&&) = delete;
    dentro_cartella& operator=(dentro_cartella&&) = delete;

private:
    std::filesystem::path precedente_;
    int ingresso_;
};

#endif
