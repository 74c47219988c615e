// Lo standard output POSIX: aspetta invece di fallire quando e' pieno; e l'attesa di uno
// standard input non bloccante.
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iostream>
#include <streambuf>

#include "piattaforma.h"

namespace {

// Aspetta che il descrittore sia pronto per `evento` (POLLIN, POLLOUT); false se non c'e' da
// aspettare altro (un errore di poll che non sia un'interruzione).
bool aspetta_descrittore(int descrittore, short evento)
{
    pollfd attesa{descrittore, evento, 0};
    while (poll(&attesa, 1, -1) < 0) {
        if (errno != EINTR && errno != EAGAIN) {
            return false;
        }
    }
    return true;
}

// Vero se l'operazione su `descrittore` appena fallita va ripresa: interrotta da un segnale, o
// che avrebbe bloccato (un descrittore lasciato non bloccante da un altro programma) e ora e'
// pronto per `evento`.
bool da_riprendere(int descrittore, short evento)
{
    if (errno == EINTR) {
        return true;
    }
    return (errno == EAGAIN || errno == EWOULDBLOCK) && aspetta_descrittore(descrittore, evento);
}

// Lo standard output scritto con write: una scrittura interrotta da un segnale riprende, una
// che bloccherebbe aspetta che il descrittore torni scrivibile; ogni altro errore e' un guasto,
// e quello che restava si butta (come fa stdio).
class uscita_con_attesa : public std::streambuf {
public:
    uscita_con_attesa() { svuota(); }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            sputc(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        const char* da = pbase();
        while (da < pptr()) {
            const ssize_t scritti = write(STDOUT_FILENO, da, static_cast<std::size_t>(pptr() - da));
            if (scritti > 0) {
                da += scritti;
            } else if (scritti == 0 || !da_riprendere(STDOUT_FILENO, POLLOUT)) {
                svuota();
                return -1;
            }
        }
        svuota();
        return 0;
    }

private:
    void svuota() { setp(testo_.data(), testo_.data() + testo_.size()); }

    std::array<char, 4096> testo_{};
};

uscita_con_attesa uscita;
std::streambuf* uscita_di_prima = nullptr;

}  // namespace

uscita_standard::uscita_standard()
{
    uscita_di_prima = std::cout.rdbuf(&uscita);
}

// Quello che resta si scrive prima di rimettere il buffer di prima.
uscita_standard::~uscita_standard()
{
    std::cout.flush();
    std::cout.rdbuf(uscita_di_prima);
}

void attendi_ingresso_pronto()
{
    static_cast<void>(aspetta_descrittore(STDIN_FILENO, POLLIN));
}
