// Un flusso che si legge fino a un punto e poi si guasta, per provare gli errori di lettura.
#ifndef FLUSSO_GUASTO_H
#define FLUSSO_GUASTO_H

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

// Un file che si legge fino al byte `guasto` e poi da' un errore, come un disco che risponde
// EIO: il buffer lancia un'eccezione, come fa std::filebuf, e il flusso segna badbit.
class guasto_a : public std::streambuf {
public:
    guasto_a(std::string contenuto, std::size_t guasto)
        : contenuto_(std::move(contenuto)), guasto_(guasto)
    {
    }

protected:
    int_type underflow() override
    {
        if (posizione_ >= guasto_) {
            throw std::runtime_error("errore di lettura");
        }
        if (posizione_ >= contenuto_.size()) {
            return traits_type::eof();
        }
        // A pezzi di 4096 byte, mai oltre il guasto.
        const std::size_t fine = std::min({posizione_ + 4096, guasto_, contenuto_.size()});
        char* inizio = contenuto_.data() + posizione_;
        setg(inizio, inizio, contenuto_.data() + fine);
        posizione_ = fine;
        return traits_type::to_int_type(*inizio);
    }

private:
    std::string contenuto_;
    std::size_t guasto_;
    std::size_t posizione_ = 0;
};

#endif
