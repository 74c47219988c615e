// Per le prove: con LD_PRELOAD, time() restituisce sempre il secondo di IMPICCATO_SECONDO,
// cosi' il gioco nativo estrae gli stessi numeri e la stessa parola della pagina.
#include <cstdlib>
#include <ctime>

extern "C" std::time_t time(std::time_t* dove)
{
    const char* secondo = std::getenv("IMPICCATO_SECONDO");
    const std::time_t adesso = secondo == nullptr ? 0 : std::strtoll(secondo, nullptr, 10);
    if (dove != nullptr) {
        *dove = adesso;
    }
    return adesso;
}
