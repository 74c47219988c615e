// Il gioco nella pagina web: lo standard input e lo standard output del gioco sono il
// terminale della pagina. Le funzioni JavaScript chiamate qui sono in web/programma.mjs.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <iostream>
#include <streambuf>
#include <string>

#include "impiccato.h"

// Copia in `dove` al piu' `quanti` byte della prossima riga del giocatore, Invio compreso;
// restituisce quanti ne ha copiati, 0 alla fine dell'ingresso (Ctrl-D su una riga vuota).
EM_ASYNC_JS(int, leggi_dalla_pagina, (char* dove, int quanti),
            { return await Module.leggi(dove, quanti); });

// Manda al terminale della pagina i byte dati, cosi' come sono; vero se il terminale e'
// indietro e il gioco deve aspettarlo (aspetta_il_terminale).
EM_JS(bool, scrivi_nella_pagina, (const char* da, int quanti),
      { return Module.scrivi(HEAPU8.slice(da, da + quanti)); });

// Aspetta che il terminale della pagina abbia mostrato quello che ha ricevuto.
EM_ASYNC_JS(void, aspetta_il_terminale, (), { await Module.aspettaTerminale(); });

namespace {

// Lo standard input: ogni lettura aspetta una riga dalla pagina.
class ingresso_dalla_pagina : public std::streambuf {
protected:
    int_type underflow() override
    {
        const int letti = leggi_dalla_pagina(riga_.data(), static_cast<int>(riga_.size()));
        if (letti <= 0) {
            return traits_type::eof();
        }
        setg(riga_.data(), riga_.data(), riga_.data() + letti);
        return traits_type::to_int_type(riga_[0]);
    }

private:
    std::array<char, 4096> riga_{};
};

// Lo standard output: i byte si raccolgono e vanno alla pagina a ogni flush del gioco.
class uscita_nella_pagina : public std::streambuf {
public:
    uscita_nella_pagina() { setp(testo_.data(), testo_.data() + testo_.size()); }

protected:
    int_type overflow(int_type c) override
    {
        sync();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            sputc(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        const bool indietro = scrivi_nella_pagina(pbase(), static_cast<int>(pptr() - pbase()));
        setp(testo_.data(), testo_.data() + testo_.size());
        if (indietro) {
            aspetta_il_terminale();
        }
        return 0;
    }

private:
    std::array<char, 4096> testo_{};
};

}  // namespace

namespace {

// Il nome del file scelto dal giocatore, in UTF-8: la pagina lo scrive qui direttamente, perche'
// la scelta puo' arrivare mentre il gioco e' sospeso in una lettura, quando il modulo non puo'
// usare la sua pila per un argomento.
std::array<char, 4096> nome_scelto{};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* spazio_per_il_nome()
{
    return nome_scelto.data();
}

// Le parole della prossima estrazione: quelle del file del giocatore, il cui nome (`lunghezza`
// byte) la pagina ha scritto in spazio_per_il_nome, che la pagina da' al gioco con quel nome (e
// i messaggi lo nominano), o quelle del gioco (lunghezza 0).
extern "C" EMSCRIPTEN_KEEPALIVE void usa_parole_del_giocatore(int lunghezza)
{
    parole_del_giocatore = lunghezza > 0;
    const auto byte =
        std::min(static_cast<std::size_t>(std::max(lunghezza, 0)), nome_scelto.size());
    percorso = parole_del_giocatore ? std::string(nome_scelto.data(), byte) : percorso_distribuito;
}

// Con le parole del giocatore, una lettera non scopre le sue forme accentate (non zero), come
// con -a nel terminale: vale dalla prossima estrazione.
extern "C" EMSCRIPTEN_KEEPALIVE void usa_accenti_distinti(int distinti)
{
    accenti_distinti = distinti != 0;
}

// Gioca con il terminale della pagina; restituisce lo stato d'uscita, come main.
extern "C" EMSCRIPTEN_KEEPALIVE int gioca_nella_pagina()
{
    ingresso_dalla_pagina ingresso;
    uscita_nella_pagina uscita;
    std::streambuf* const vecchio_ingresso = std::cin.rdbuf(&ingresso);
    std::streambuf* const vecchia_uscita = std::cout.rdbuf(&uscita);
    const int stato = gioca();
    std::cout.flush();
    std::cin.rdbuf(vecchio_ingresso);
    std::cout.rdbuf(vecchia_uscita);
    return stato;
}
