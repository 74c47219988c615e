// Una cartella temporanea che sparisce alla fine del test, con il suo contenuto.
#ifndef CARTELLA_TEMPORANEA_H
#define CARTELLA_TEMPORANEA_H

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

class cartella_temporanea {
public:
    cartella_temporanea()
    {
        std::string modello =
            (std::filesystem::temp_directory_path() / "impiccato-XXXXXX").string();
        if (mkdtemp(modello.data()) == nullptr) {
            throw std::runtime_error("mkdtemp non riuscito");
        }
        percorso_ = modello;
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
        std::FILE* nulla = std::fopen("/dev/null", "r");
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
