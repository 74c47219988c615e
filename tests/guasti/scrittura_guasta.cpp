// Per la prova di un errore di scrittura che capita una volta sola: caricata con LD_PRELOAD,
// fa fallire con EIO la prima scrittura sullo standard output che andrebbe oltre il byte
// numero IMPICCATO_GUASTO_AL_BYTE; quelle di prima e di dopo passano come al solito.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using write_t = ssize_t (*)(int, const void*, size_t);

write_t vero_write = nullptr;
size_t soglia = 0;
size_t scritti = 0;
bool fallita = false;

__attribute__((constructor)) void prepara()
{
    // dlsym da' un void*: solo reinterpret_cast ne fa un puntatore a funzione.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    vero_write = reinterpret_cast<write_t>(dlsym(RTLD_NEXT, "write"));
    const char* s = std::getenv("IMPICCATO_GUASTO_AL_BYTE");
    soglia = s != nullptr ? std::strtoul(s, nullptr, 10) : 0;
}

}  // namespace

// Prende il posto di quella della libreria C.
extern "C" ssize_t write(int descrittore, const void* dati, size_t quanti)
{
    if (descrittore == STDOUT_FILENO && !fallita && scritti + quanti > soglia) {
        fallita = true;
        errno = EIO;
        return -1;
    }
    const ssize_t esito = vero_write(descrittore, dati, quanti);
    if (descrittore == STDOUT_FILENO && esito > 0) {
        scritti += static_cast<size_t>(esito);
    }
    return esito;
}
